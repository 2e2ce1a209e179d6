#include "checks.h"

#include "data/headlessdesktop.h"

#include "data/configini.h"
#include "data/desktop.h"
#include "data/document.h"
#include "data/loadreport.h"
#include "data/tfiler.h"
#include "memtable/cp1251.h"
#include "memtable/rowstore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <exception>

namespace tabulon::fuzz {

namespace {

using memtable::Cell;
using memtable::Field;
using memtable::FieldType;
using memtable::RowId;

// Reading and writing files in a private folder must show nothing: what was shown is kept.
using SilentDesktop = HeadlessDesktop;

bool writeFile(const QString &path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isGuidBytes(QByteArrayView b)
{
    if (b.size() != 38 || b[0] != '{' || b[37] != '}')
        return false;
    for (int i = 1; i < 37; ++i) {
        const char c = b[i];
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

QString shown(QByteArrayView bytes)
{
    return memtable::cp1251::decode(bytes.first(std::min<qsizetype>(bytes.size(), 60)));
}

// ---------------------------------------------------------------- one table

// The table an input reads into, prepared as loading a folder prepares it.
struct Loaded
{
    explicit Loaded(size_t index)
        : doc(desktop), stored(doc.tables().storedTables()[index]), table(*stored.table)
    {
        // The serial numbers are read after the schedule, which is open by then.
        if (&table == &doc.tables().tVendorNumbers)
            doc.tables().tSchedule.open();
    }

    // Reads path the way the folder loader does: a read-only catalogue takes rows meanwhile.
    bool read(Tfiler &filer, LoadReport &report)
    {
        const bool readOnly = table.readOnly();
        table.setReadOnly(false);
        const bool ok = filer.read(&report);
        table.setReadOnly(readOnly);
        return ok;
    }

    SilentDesktop desktop;
    Document doc;
    StoredTable stored;
    memtable::Table &table;
};

// Every visible row once forward and once backward, with the position the cursor reports.
QString checkWalk(memtable::Table &t)
{
    const int n = t.recordCount();
    int walked = 0;
    t.first();
    while (!t.eof()) {
        if (t.position() != walked)
            return QStringLiteral("%1: forward walk at row %2 stands at position %3").arg(t.name()).arg(walked).arg(t.position());
        if (++walked > n)
            return QStringLiteral("%1: forward walk passes recordCount() %2").arg(t.name()).arg(n);
        t.next();
    }
    if (walked != n)
        return QStringLiteral("%1: forward walk met %2 rows, recordCount() is %3").arg(t.name()).arg(walked).arg(n);
    walked = 0;
    t.last();
    while (!t.bof()) {
        if (++walked > n)
            return QStringLiteral("%1: backward walk passes recordCount() %2").arg(t.name()).arg(n);
        t.prior();
    }
    if (walked != n)
        return QStringLiteral("%1: backward walk met %2 rows, recordCount() is %3").arg(t.name()).arg(walked).arg(n);
    return {};
}

// Every value of the visible rows fits its field and can be written to a table file and read
// back: text holds no delimiter or line feed and turns into the same bytes through Unicode.
QString checkValues(memtable::Table &t)
{
    const memtable::RowStore &store = t.store();
    for (int pos = 0; pos < t.recordCount(); ++pos) {
        const RowId id = t.rowIdAt(pos);
        if (!store.isLive(id))
            return QStringLiteral("%1: row %2 of the view is not a live row").arg(t.name()).arg(pos);
        const Cell *cells = store.row(id);
        for (int i = 0; i < t.fieldCount(); ++i) {
            const Field &f = t.field(i);
            if (f.isLookup())
                continue;
            const Cell c = cells[f.dataIndex()];
            if (memtable::isNullCell(f.type(), c))
                continue;
            const QString where = QStringLiteral("%1, row %2, field %3").arg(t.name()).arg(pos).arg(f.name());
            switch (f.type()) {
            case FieldType::Guid:
            case FieldType::String: {
                if (c < 0 || c >= store.pool().size())
                    return where + QStringLiteral(": string id %1 outside the pool").arg(c);
                const QByteArrayView bytes = store.pool().bytes(c);
                if (bytes.isEmpty() || bytes.contains('|') || bytes.contains('\n'))
                    return where + QStringLiteral(": stored text «%1» cannot be written").arg(shown(bytes));
                if (f.type() == FieldType::Guid ? !isGuidBytes(bytes) : bytes.size() > f.size())
                    return where + QStringLiteral(": stored text «%1» does not fit the field").arg(shown(bytes));
                QByteArray again;
                const QString text = t.valueOf(id, f).toString();
                if (memtable::cp1251::encode(text, again) != -1 || again != bytes)
                    return where + QStringLiteral(": «%1» does not re-encode to its bytes").arg(shown(bytes));
                break;
            }
            case FieldType::Word:
            case FieldType::Smallint:
                if (c < f.minValue() || c > f.maxValue())
                    return where + QStringLiteral(": %1 outside %2..%3").arg(c).arg(f.minValue()).arg(f.maxValue());
                break;
            case FieldType::Date: {
                const QDate d = QDate::fromJulianDay(c);
                if (!d.isValid() || d.year() < 1 || d.year() > 9999)
                    return where + QStringLiteral(": day %1 is no date of a four-digit year").arg(c);
                break;
            }
            }
        }
    }
    return {};
}

// Each report entry names the file and a line of it. Every data line that holds a delimiter
// became a row unless an entry says it was skipped ("...; строка пропущена"), and then it did not.
QString checkReport(const LoadReport &report, const QString &fileName, QByteArrayView file, int rows)
{
    const QList<QByteArrayView> lines = [&] {
        QList<QByteArrayView> out;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= file.size(); ++i)
            if (i == file.size() || file[i] == '\n') {
                out << file.sliced(start, i - start);
                start = i + 1;
            }
        return out;
    }();
    QSet<int> skippedLines;
    for (const LoadProblem &p : report.problems()) {
        if (p.file != fileName)
            return QStringLiteral("report entry names file «%1», not %2").arg(p.file, fileName);
        if (p.line < 0 || p.line > lines.size())
            return QStringLiteral("report entry has line %1 in a file of %2 lines").arg(p.line).arg(lines.size());
        if (p.reason.isEmpty())
            return QStringLiteral("report entry of line %1 has no reason").arg(p.line);
        if (p.reason.endsWith(QStringLiteral("строка пропущена")))
            skippedLines.insert(p.line);
    }
    int candidates = 0, skipped = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) // line 1 is the header
        if (lines[i].contains('|')) {
            ++candidates;
            skipped += skippedLines.contains(int(i + 1));
        }
    if (rows != candidates - skipped)
        return QStringLiteral("%1 rows from %2 data lines of which the report skips %3")
            .arg(rows).arg(candidates).arg(skipped);
    return {};
}

// The file written holds the header and one line per row, each value followed by a delimiter.
QString checkWrittenFile(memtable::Table &t, QByteArrayView file)
{
    QByteArray header;
    int values = 0;
    for (int i = 0; i < t.fieldCount(); ++i)
        if (!t.field(i).isLookup()) {
            header += t.field(i).name().toLatin1() + '|';
            ++values;
        }
    if (!file.endsWith('\n'))
        return QStringLiteral("written file does not end with a line feed");
    const QList<QByteArray> lines = file.first(file.size() - 1).toByteArray().split('\n');
    if (lines.size() != t.recordCount() + 1)
        return QStringLiteral("written file has %1 lines for %2 rows").arg(lines.size()).arg(t.recordCount());
    if (lines.front() != header)
        return QStringLiteral("written header «%1»").arg(QString::fromLatin1(lines.front()));
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].count('|') != values || !lines[i].endsWith('|'))
            return QStringLiteral("written line %1 «%2» does not hold %3 values").arg(i + 1).arg(shown(lines[i])).arg(values);
    return {};
}

QString checkTable(QByteArrayView input, const QString &workDir)
{
    const size_t index = input.isEmpty() ? 0 : tableIndexFor(uchar(input[0]));
    const QByteArrayView content = input.isEmpty() ? input : input.sliced(1);

    Loaded in(index);
    memtable::Table &t = in.table;
    const QString path = QDir(workDir).filePath(in.stored.fileName);
    if (!writeFile(path, content))
        return QStringLiteral("cannot write %1").arg(path);

    Tfiler filer(path, t, in.desktop);
    LoadReport report;
    if (!in.read(filer, report))
        return QStringLiteral("read failed: %1").arg(in.desktop.shown.join(u' '));
    if (!in.desktop.shown.isEmpty())
        return QStringLiteral("read showed «%1»").arg(in.desktop.shown.join(u' '));
    for (memtable::Table *any : in.doc.tables().allTables())
        if (any->isEditing())
            return QStringLiteral("%1 left in edit or insert state").arg(any->name());
    if (!t.isActive())
        return QStringLiteral("%1 not open after reading").arg(t.name());
    if (QString f = checkWalk(t); !f.isEmpty())
        return f;
    if (QString f = checkValues(t); !f.isEmpty())
        return f;

    // Without an index every row held is visible, in the order it was read; the document writes
    // the instruments and the serial numbers that way.
    t.setIndexName(QString());
    const int rows = t.recordCount();
    if (rows != t.totalRowCount())
        return QStringLiteral("%1: %2 rows visible without an index, %3 held").arg(t.name()).arg(rows).arg(t.totalRowCount());
    if (QString f = checkReport(report, in.stored.fileName, content, rows); !f.isEmpty())
        return f;
    if (QString f = checkValues(t); !f.isEmpty())
        return f;

    const QString outDir = QDir(workDir).filePath(QStringLiteral("written"));
    if (!QDir().mkpath(outDir))
        return QStringLiteral("cannot make %1").arg(outDir);
    const QString outPath = QDir(outDir).filePath(in.stored.fileName);
    if (!filer.write(outPath) || !in.desktop.shown.isEmpty())
        return QStringLiteral("write failed: %1").arg(in.desktop.shown.join(u' '));
    if (t.isEditing() || t.recordCount() != rows)
        return QStringLiteral("%1 changed by writing").arg(t.name());
    const QByteArray written = readFile(outPath);
    if (QString f = checkWrittenFile(t, written); !f.isEmpty())
        return f;

    // What was written reads back whole and unchanged, with nothing to report.
    Loaded back(index);
    memtable::Table &t2 = back.table;
    Tfiler filer2(outPath, t2, back.desktop);
    LoadReport report2;
    if (!back.read(filer2, report2) || !back.desktop.shown.isEmpty())
        return QStringLiteral("reading the written file failed: %1").arg(back.desktop.shown.join(u' '));
    if (!report2.isEmpty())
        return QStringLiteral("reading the written file reported: %1").arg(report2.text());
    t2.setIndexName(QString());
    if (t2.recordCount() != rows)
        return QStringLiteral("%1 rows written, %2 read back").arg(rows).arg(t2.recordCount());
    for (int pos = 0; pos < rows; ++pos)
        for (int i = 0; i < t.fieldCount(); ++i) {
            const Field &f = t.field(i);
            if (f.isLookup())
                continue;
            const QVariant a = t.valueOf(t.rowIdAt(pos), f);
            const QVariant b = t2.valueOf(t2.rowIdAt(pos), t2.field(i));
            if (a != b)
                return QStringLiteral("row %1, field %2: «%3» written, «%4» read back")
                    .arg(pos).arg(f.name(), a.toString(), b.toString());
        }
    return {};
}

// ---------------------------------------------------------------- config.ini

QString checkIni(const QString &path)
{
    LoadReport report;
    const FolderSettings s = readFolderSettings(path, &report);
    if (s.year < 0 || s.year > 65535)
        return QStringLiteral("year %1 outside 0..65535").arg(s.year);
    if (report.lossCount() > 1)
        return QStringLiteral("%1 report entries for one year").arg(report.lossCount());
    for (const LoadProblem &p : report.problems())
        if (p.line < 0 || p.file != QStringLiteral("config.ini") || p.reason.isEmpty())
            return QStringLiteral("report entry «%1» line %2: %3").arg(p.file).arg(p.line).arg(p.reason);

    const QString none = QStringLiteral("\x01none");
    const QString yearText = readProfileString(path, u"info", u"year", none);
    if (!report.hasLoss()) {
        bool ok = false;
        const int year = yearText.trimmed().toInt(&ok);
        if (yearText != none && (!ok || year != s.year))
            return QStringLiteral("year %1 taken from «%2»").arg(s.year).arg(yearText);
    } else if (s.year != QDate::currentDate().year()) {
        return QStringLiteral("year «%1» was refused but %2 taken").arg(yearText).arg(s.year);
    }
    if (s.client != readProfileString(path, u"info", u"client", QString()))
        return QStringLiteral("client «%1» differs from its value").arg(s.client);

    // Names ignore letter case; a value found is one trimmed line of at most 259 characters.
    static const QStringView names[][2] = {
        {u"info", u"year"}, {u"info", u"client"}, {u"Info", u"Client"}, {u"", u""},
        {u"info", u""},     {u"", u"year"},       {u"settings", u"path"}, {u"инфо", u"год"},
    };
    for (const auto &n : names) {
        const QString value = readProfileString(path, n[0], n[1], none);
        if (value == none)
            continue;
        const QString where = QStringLiteral("[%1] %2 = «%3»").arg(n[0]).arg(n[1]).arg(value.left(60));
        if (value.size() > 259 || value.contains(u'\n'))
            return where + QStringLiteral(": more than one line of 259 characters");
        const QString upper = readProfileString(path, n[0].toString().toUpper(), n[1].toString().toUpper(), none);
        if (upper != value)
            return where + QStringLiteral(": in capitals «%1»").arg(upper.left(60));
    }
    return {};
}

template<typename Check>
QString guarded(Check check)
{
    try {
        return check();
    } catch (const memtable::DbError &e) {
        return QStringLiteral("DbError escaped: ") + e.text();
    } catch (const memtable::Abort &) {
        return QStringLiteral("Abort escaped");
    } catch (const std::exception &e) {
        return QStringLiteral("exception escaped: ") + QString::fromLocal8Bit(e.what());
    }
}

} // namespace

size_t tableIndexFor(unsigned char selector)
{
    if (selector >= '0' && selector <= '9')
        return size_t(selector - '0');
    return selector % kTableCount;
}

QString checkTableFile(QByteArrayView input, const QString &workDir)
{
    return guarded([&] { return checkTable(input, workDir); });
}

QString checkConfigIni(QByteArrayView input, const QString &workDir)
{
    return guarded([&] {
        const QString path = QDir(workDir).filePath(QStringLiteral("config.ini"));
        if (!writeFile(path, input))
            return QStringLiteral("cannot write %1").arg(path);
        return checkIni(path);
    });
}

} // namespace tabulon::fuzz
