#include "configini.h"

#include "filesystem.h"
#include "filetextdecoder.h"
#include "loadreport.h"
#include "memtable/cp1251.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace tabulon {

namespace {
constexpr int kMaxValue = 259;
constexpr qint64 kMaxFile = 1 << 20;

// The first kMaxFile bytes of path; false when it is no regular file that opens (a FIFO of that
// name must not hold the program up). The buffer fits the file: read(kMaxFile) would allocate a
// megabyte for every value looked up.
bool readHead(const QString &path, QByteArray &bytes, QString *error = nullptr)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bytes = file.read(std::min(file.size(), kMaxFile));
    return true;
}

QByteArrayView trimmed(QByteArrayView b)
{
    while (!b.isEmpty() && (uchar(b.front()) <= ' '))
        b = b.sliced(1);
    while (!b.isEmpty() && (uchar(b.back()) <= ' '))
        b.chop(1);
    return b;
}
} // namespace

namespace {
// The value of section and key in the text of an initialisation file (Windows-1251, line feeds),
// or nothing when the section or the key is missing.
std::optional<QString> profileValue(QByteArrayView data, QStringView section, QStringView key)
{
    bool inSection = false;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        const QByteArrayView line = trimmed(data.sliced(start, end - start));
        start = end + 1;
        if (line.isEmpty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = trimmed(line.sliced(1, (close < 0 ? line.size() : close) - 1));
            if (inSection)
                break; // the first section of that name is the one read
            inSection = memtable::cp1251::decode(name).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (memtable::cp1251::decode(trimmed(line.first(eq))).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        QByteArrayView value = trimmed(line.sliced(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        return memtable::cp1251::decode(value.first(std::min<qsizetype>(value.size(), kMaxValue)));
    }
    return std::nullopt;
}

// Why path cannot be read as a file, empty when it can be opened (or does not exist).
QString notReadable(const QString &path)
{
    switch (FileSystem::native().kind(path)) {
    case FileKind::Missing:
    case FileKind::Regular:
        return {};
    case FileKind::Directory:
        return QStringLiteral("Это папка, а не файл");
    case FileKind::Special:
        return QStringLiteral("Это не обычный файл (канал, устройство или сокет)");
    case FileKind::DanglingLink:
        return QStringLiteral("Символическая ссылка указывает на несуществующий файл");
    }
    return {};
}
} // namespace

QString readProfileString(const QString &path, QStringView section, QStringView key, const QString &def)
{
    QByteArray raw;
    if (!readHead(path, raw))
        return def;
    return profileValue(profileText(raw), section, key).value_or(def);
}

QByteArray profileText(QByteArrayView raw, QString *encoding)
{
    FileTextDecoder decoder;
    QByteArray text = decoder.feed(raw).toByteArray();
    text += decoder.finish();
    if (encoding)
        *encoding = FileTextDecoder::describe(decoder.encoding());
    return text;
}

FolderSettings readFolderSettings(const QString &iniPath, LoadReport *report)
{
    FolderSettings s;
    const int currentYear = QDate::currentDate().year();
    s.year = currentYear;
    const QString name = QFileInfo(iniPath).fileName();
    // Whatever keeps the year from being read is said: the current year then stands in for it.
    auto noYear = [&](const QString &why) {
        if (report)
            report->add(name, 0, QStringLiteral("%1; взят текущий год %2").arg(why).arg(currentYear));
        return s;
    };
    if (const QString why = notReadable(iniPath); !why.isEmpty())
        return noYear(QStringLiteral("файл не прочитан (%1)").arg(why));
    if (!QFileInfo::exists(iniPath))
        return s; // a folder without settings: the defaults, as always
    QByteArray raw;
    if (QString error; !readHead(iniPath, raw, &error))
        return noYear(QStringLiteral("файл не прочитан (%1)").arg(error));
    QString encoding;
    const QByteArray text = profileText(raw, &encoding);
    if (report && !encoding.isEmpty())
        report->addNote(name, 0, QStringLiteral("файл в кодировке %1 прочитан; программа его не изменяет").arg(encoding));
    s.client = profileValue(text, u"info", u"client").value_or(QString());
    const std::optional<QString> yearText = profileValue(text, u"info", u"year");
    if (!yearText)
        return noYear(QStringLiteral("в файле нет года (ключ year в разделе [info])"));
    bool ok = false;
    const int year = yearText->trimmed().toInt(&ok);
    if (!ok || year < 0 || year > 65535 || yearText->contains(u'+'))
        return noYear(QStringLiteral("год «%1» не является целым числом от 0 до 65535").arg(*yearText));
    s.year = year;
    s.yearFromFile = true;
    return s;
}

bool folderSettingsBytes(const FolderSettings &settings, QByteArray &bytes, QString *error)
{
    QString client = settings.client;
    // Blanks at either end, or quotes around the whole, would be lost on reading without quotes.
    if (client != client.trimmed() || (client.size() >= 2 && (client.front() == u'"' || client.front() == u'\'')
                                       && client.back() == client.front()))
        client = u'"' + client + u'"';
    bytes = "[info]\r\nyear=" + QByteArray::number(settings.year) + "\r\nclient=";
    if (memtable::cp1251::encode(client, bytes) >= 0) {
        if (error)
            *error = QStringLiteral("название заказчика нельзя записать в кодировке Windows-1251");
        return false;
    }
    bytes += "\r\n";
    return true;
}

} // namespace tabulon
