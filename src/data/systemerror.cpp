/*
 * Keeps one table of errno codes with Russian texts and uses it in two directions. systemErrorText
 * looks a code up and falls back to the system's strerror text. russianSystemErrors finds each
 * table code's strerror text inside a message and replaces it with the Russian text.
 */
#include "systemerror.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tabulon {

namespace {

// Codes that some platforms lack are guarded by #ifdef, so the table holds only codes the platform
// defines.
const std::pair<int, const char16_t *> kTexts[] = {
    {EACCES, u"Доступ запрещён"},
    {EPERM, u"Операция не разрешена"},
    {ENOENT, u"Нет такого файла или папки"},
    {EEXIST, u"Файл уже существует"},
    {ENOSPC, u"На диске не осталось места"},
#ifdef EDQUOT
    {EDQUOT, u"Превышена дисковая квота"},
#endif
    {EROFS, u"Диск доступен только для чтения"},
    {EISDIR, u"Это папка, а не файл"},
    {ENOTDIR, u"Часть пути — не папка"},
    {ENOTEMPTY, u"Папка не пуста"},
    {ENAMETOOLONG, u"Слишком длинное имя файла"},
    {EMFILE, u"Открыто слишком много файлов"},
    {ENFILE, u"В системе открыто слишком много файлов"},
    {EIO, u"Ошибка ввода-вывода"},
    {EBUSY, u"Устройство или файл заняты"},
#ifdef ETXTBSY
    {ETXTBSY, u"Файл занят"},
#endif
    {EXDEV, u"Файл нельзя перенести на другой диск переименованием"},
    {EFBIG, u"Файл слишком велик"},
#ifdef ELOOP
    {ELOOP, u"Слишком много символических ссылок"},
#endif
    {EINVAL, u"Недопустимый аргумент"},
    {EAGAIN, u"Ресурс временно недоступен"},
    {ENOMEM, u"Недостаточно памяти"},
#ifdef ESTALE
    {ESTALE, u"Сетевой файл больше недоступен"},
#endif
#ifdef ETIMEDOUT
    {ETIMEDOUT, u"Время ожидания истекло"},
#endif
};

// strerror gives its text in the locale's 8-bit encoding, so it is decoded from the local 8-bit
// codec.
QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

} // namespace

QString systemErrorText(int code)
{
    for (const auto &[known, text] : kTexts)
        if (known == code)
            return QString::fromUtf16(text);
    return systemText(code);
}

QString russianSystemErrors(QString text)
{
    // Each code's system text is looked for in turn. An empty text, or one already equal to the
    // Russian text, is skipped, so a replacement is never matched again.
    for (const auto &[code, russian] : kTexts) {
        const QString english = systemText(code);
        // A short text could be part of a longer one: the whole words only.
        if (!english.isEmpty() && english != QString::fromUtf16(russian))
            for (qsizetype at = text.indexOf(english); at >= 0; at = text.indexOf(english, at + 1)) {
                const qsizetype end = at + english.size();
                // The match must not have a letter just before or just after it. A system text
                // that is part of a longer word stays, while 'Permission denied: x' gets the
                // Russian text followed by ': x'.
                const bool whole = (at == 0 || !text[at - 1].isLetter()) && (end == text.size() || !text[end].isLetter());
                if (whole)
                    text.replace(at, english.size(), QString::fromUtf16(russian));
            }
    }
    return text;
}

} // namespace tabulon
