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
// or UTF-8), each with its line end, split where the reader splits them (FileTextDecoder): a
// file whose first line end is a lone CR ends its lines in CR, CR LF or LF; any other only in LF,
// a CR before it being part of the line. Joined, they give the bytes back.
struct ProfileLines
{
    struct Line
    {
        QByteArray text, end;
    };
    std::vector<Line> lines;
    QByteArray style = "\r\n"; // the end of lines added: the file's first, else the program's

    explicit ProfileLines(QByteArrayView bytes)
    {
        const qsizetype first = bytes.indexOf('\n') < 0 ? bytes.indexOf('\r')
                              : bytes.indexOf('\r') < 0 ? bytes.indexOf('\n')
                                                        : std::min(bytes.indexOf('\r'), bytes.indexOf('\n'));
        const bool crLines = first >= 0 && bytes[first] == '\r' && (first + 1 == bytes.size() || bytes[first + 1] != '\n');
        if (first >= 0)
            style = crLines ? "\r" : bytes[first] == '\r' ? "\r\n" : "\n";
        Line line;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\n' || (crLines && c == '\r')) {
                line.end = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? QByteArray("\r\n") : QByteArray(1, c);
                i += line.end.size() - 1;
                lines.push_back(std::move(line));
                line = Line();
            } else {
                line.text += c;
            }
        }
        lines.push_back(std::move(line)); // after the last line end: empty, or a last line without one
    }

    // Puts a line of text before position at; the line before it gets a line end if it had none.
    void insert(size_t at, const QByteArray &text)
    {
        if (at > 0 && lines[at - 1].end.isEmpty())
            lines[at - 1].end = style;
        lines.insert(lines.begin() + qsizetype(at), Line{text, style});
    }

    QByteArray joined() const
    {
        QByteArray out;
        for (const Line &l : lines)
            out += l.text + l.end;
        return out;
    }
};

// Puts the values into the first section "info" of text (Windows-1251 or UTF-8, told by decode).
// A value given as nothing takes its key's line out.
QByteArray withValues(QByteArrayView text, const std::vector<std::pair<QString, std::optional<QByteArray>>> &values,
                      QString (*decode)(QByteArrayView))
{
    ProfileLines file(text);
    auto &lines = file.lines;
    // Where the section is, where its last line that holds something is, and each key's line.
    std::optional<size_t> header;
    size_t last = 0;
    std::vector<std::optional<size_t>> at(values.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = trimmed(lines[i].text);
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
        // A section of its own at the end.
        if (lines.size() > 1 && lines.back().text.isEmpty())
            lines.pop_back();
        else if (lines.size() == 1 && lines.back().text.isEmpty())
            lines.clear();
        file.insert(lines.size(), QByteArray("[info]"));
        header = last = lines.size() - 1;
    }
    std::vector<size_t> removed;
    size_t added = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        const std::optional<QByteArray> &value = values[k].second;
        if (at[k] && !value) {
            removed.push_back(*at[k]);
        } else if (at[k]) {
            // The key as the file spells it; a CR before the line end stays.
            QByteArray &line = lines[*at[k]].text;
            const bool cr = line.endsWith('\r');
            line = trimmed(QByteArrayView(line).first(line.indexOf('='))).toByteArray() + '=' + *value + (cr ? "\r" : "");
        } else if (value) {
            file.insert(last + 1 + added++, values[k].first.toLatin1() + '=' + *value);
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

namespace {

// The settings written over existing in its own encoding and line ends; with first, as a section
// of their own before its text instead.
QByteArray writtenOver(QByteArrayView existing, const FolderSettings &settings, bool first = false)
{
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
        // The reader skips the mark, and its UTF-8 decoder one more right after it.
        static const QByteArray bom("\xEF\xBB\xBF");
        if (encoding == Encoding::Utf8WithBom)
            mark = existing.sliced(3).startsWith(bom) ? bom + bom : bom;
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
    const std::vector<std::pair<QString, std::optional<QByteArray>>> values{{QStringLiteral("year"), year},
                                                                            {QStringLiteral("client"), clientBytes}};
    text = first ? withValues({}, values, &fromCp1251) + text : withValues(text, values, utf8 ? &fromUtf8 : &fromCp1251);
    if (utf16) {
        QStringEncoder encode(encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = encode(QString::fromUtf8(text));
    }
    return mark + text;
}

// Whether bytes read as config.ini give the settings.
bool readsBack(QByteArrayView bytes, const FolderSettings &settings)
{
    const QByteArray text = profileText(bytes);
    const std::optional<QString> year = profileValue(text, u"info", u"year");
    if (profileValue(text, u"info", u"client") != settings.client)
        return false;
    if (!settings.yearFromFile)
        return !year;
    bool ok = false;
    return year && year->trimmed().toInt(&ok) == settings.year && ok;
}

} // namespace

bool folderSettingsOver(QByteArrayView existing, const FolderSettings &settings, QByteArray &bytes, QString *error)
{
    if (const QString why = clientProblem(settings.client); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    QByteArray written = writtenOver(existing, settings);
    // Only a file whose first bytes tell another encoding than the rest (a stray zero byte, say)
    // reads otherwise once written over: the settings then go before it, where they are read first.
    if (!readsBack(written, settings))
        written = writtenOver(existing, settings, true);
    if (!readsBack(written, settings)) {
        if (error)
            *error = QStringLiteral("год и заказчика не удаётся записать в этот файл так, чтобы они читались");
        return false;
    }
    bytes = written;
    return true;
}

} // namespace tabulon
