#include "configini.h"

#include "filesystem.h"
#include "filetextdecoder.h"
#include "loadreport.h"
#include "memtable/cp1251.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <optional>
#include <vector>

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
        report->addNote(name, 0, QStringLiteral("файл в кодировке %1 прочитан; если изменить год или заказчика, он будет записан в той же кодировке").arg(encoding));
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

namespace {

// The client's name as a value line holds it: blanks at either end, or quotes around the whole,
// would be lost on reading without quotes around it.
QString clientValue(const QString &client)
{
    if (client != client.trimmed()
        || (client.size() >= 2 && (client.front() == u'"' || client.front() == u'\'') && client.back() == client.front()))
        return u'"' + client + u'"';
    return client;
}

QString clientProblem(const QString &client)
{
    for (QChar c : client)
        if (c.unicode() < 0x20)
            return QStringLiteral("в названии заказчика не может быть перевода строки или табуляции");
    QByteArray bytes;
    if (memtable::cp1251::encode(client, bytes) >= 0)
        return QStringLiteral("название заказчика нельзя записать в кодировке Windows-1251");
    return {};
}

// The lines of an initialisation file in an encoding whose line structure is ASCII (Windows-1251
// or UTF-8): split at each line end, the CR of a CR LF kept in its line, so that joining them
// gives the bytes back.
struct ProfileLines
{
    std::vector<QByteArray> lines;
    char separator = '\n';
    bool crlf = true; // lines added end in CR LF

    explicit ProfileLines(QByteArrayView text)
    {
        const qsizetype lf = text.indexOf('\n');
        const qsizetype cr = text.indexOf('\r');
        if (cr >= 0 && (lf < 0 || cr < lf)) {
            crlf = cr + 1 < text.size() && text[cr + 1] == '\n';
            separator = crlf ? '\n' : '\r';
        } else {
            crlf = lf < 0; // a file of one line gets the line ends the program writes
        }
        for (qsizetype start = 0;;) {
            const qsizetype end = text.indexOf(separator, start);
            lines.emplace_back(text.sliced(start, (end < 0 ? text.size() : end) - start).toByteArray());
            if (end < 0)
                break;
            start = end + 1;
        }
    }

    QByteArray line(QByteArrayView content) const { return content.toByteArray() + (crlf ? "\r" : ""); }

    QByteArray joined() const
    {
        QByteArray out;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                out += separator;
            out += lines[i];
        }
        return out;
    }
};

// Puts the values into the first section "info" of text (Windows-1251 or UTF-8, told by decode).
// A value given as nothing takes its key's line out.
QByteArray withValues(QByteArrayView text, const std::vector<std::pair<QString, std::optional<QByteArray>>> &values,
                      QString (*decode)(QByteArrayView))
{
    ProfileLines file(text);
    std::vector<QByteArray> &lines = file.lines;
    // Where the section is, where its last line that holds something is, and each key's line.
    std::optional<size_t> header;
    size_t last = 0;
    std::vector<std::optional<size_t>> at(values.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = trimmed(lines[i]);
        if (line.isEmpty())
            continue;
        if (line.front() == '[') {
            if (header)
                break;
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = trimmed(line.sliced(1, (close < 0 ? line.size() : close) - 1));
            if (decode(name).compare(u"info", Qt::CaseInsensitive) == 0)
                header = last = i;
            continue;
        }
        if (!header)
            continue;
        last = i;
        const qsizetype eq = line.indexOf('=');
        if (line.front() == ';' || eq < 0)
            continue;
        const QString key = decode(trimmed(line.first(eq)));
        for (size_t k = 0; k < values.size(); ++k)
            if (!at[k] && key.compare(values[k].first, Qt::CaseInsensitive) == 0)
                at[k] = i;
    }
    if (!header) {
        // A section of its own at the end, after a line end.
        if (!lines.empty() && lines.back().isEmpty())
            lines.pop_back();
        lines.push_back(file.line("[info]"));
        header = last = lines.size() - 1;
        lines.emplace_back();
    }
    std::vector<size_t> removed;
    size_t added = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        const std::optional<QByteArray> &value = values[k].second;
        if (at[k] && !value) {
            removed.push_back(*at[k]);
        } else if (at[k]) {
            // The key as the file spells it; a CR of the line's end stays.
            QByteArray &line = lines[*at[k]];
            const qsizetype eq = line.indexOf('=');
            const bool cr = line.endsWith('\r') && file.separator == '\n';
            line = trimmed(QByteArrayView(line).first(eq)).toByteArray() + '=' + *value + (cr ? "\r" : "");
        } else if (value) {
            lines.insert(lines.begin() + qsizetype(last + 1 + added++),
                         file.line(QByteArray(values[k].first.toLatin1() + '=' + *value)));
        }
    }
    // The lines taken out lie before those added.
    std::sort(removed.begin(), removed.end(), std::greater<>());
    for (size_t i : removed)
        lines.erase(lines.begin() + qsizetype(i));
    return file.joined();
}

QString fromUtf8(QByteArrayView bytes) { return QString::fromUtf8(bytes); }
QString fromCp1251(QByteArrayView bytes) { return memtable::cp1251::decode(bytes); }

} // namespace

bool folderSettingsOver(QByteArrayView existing, const FolderSettings &settings, QByteArray &bytes, QString *error)
{
    if (const QString why = clientProblem(settings.client); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    using Encoding = FileTextDecoder::Encoding;
    Encoding encoding = Encoding::Windows1251;
    if (!existing.isEmpty()) {
        FileTextDecoder decoder;
        decoder.feed(existing);
        decoder.finish();
        encoding = decoder.encoding();
    }
    // The lines are found in text whose line structure is ASCII: the file's own bytes, or
    // UTF-16 turned into UTF-8 and back.
    const bool utf16 = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
    const bool utf8 = encoding != Encoding::Windows1251;
    QByteArray mark;
    QByteArray text;
    if (utf16) {
        const bool le = encoding == Encoding::Utf16LE;
        mark = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        if (!existing.startsWith(mark))
            mark.clear();
        QStringDecoder decode(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = QString(decode(existing.sliced(mark.size()))).toUtf8();
    } else {
        if (encoding == Encoding::Utf8WithBom)
            mark = existing.first(3).toByteArray();
        text = existing.sliced(mark.size()).toByteArray();
    }
    const QString client = clientValue(settings.client);
    QByteArray clientBytes;
    if (utf8)
        clientBytes = client.toUtf8();
    else
        memtable::cp1251::encode(client, clientBytes);
    // A year that is the clock's is not written: the folder would read it as its own.
    std::optional<QByteArray> year;
    if (settings.yearFromFile)
        year = QByteArray::number(settings.year);
    text = withValues(text, {{QStringLiteral("year"), year}, {QStringLiteral("client"), clientBytes}},
                      utf8 ? &fromUtf8 : &fromCp1251);
    if (utf16) {
        QStringEncoder encode(encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = encode(QString::fromUtf8(text));
    }
    bytes = mark + text;
    return true;
}

} // namespace tabulon
