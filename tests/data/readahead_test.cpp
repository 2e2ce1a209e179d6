// A big file is read ahead on a second thread and handed over in blocks of whole lines. However
// the reads fall (a value, a line or a UTF-8 character cut by the end of a read), the rows
// stored, the problems reported, the encoding noted and the file's stamp are those of reading
// the file in one piece on one thread; a read that fails part way keeps what came before it.
#include "data/loadreport.h"
#include "data/tablefilesource.h"
#include "data/tableset.h"
#include "data/tfiler.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QStringEncoder>
#include <cerrno>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

QString g(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// Serial numbers under a few schedule rows, with a broken row now and then: a duplicate, a month
// out of range, a value too long (once longer than 64 KB), a character without a Windows-1251
// byte, text after the last delimiter, empty lines, and a last line with no line end.
QString serialNumbers(int rows)
{
    QString text = QStringLiteral("client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|"
                                  "service_id|si_category_id|vendor_number|notes|\n");
    for (int i = 0; i < rows; ++i) {
        QString number = QStringLiteral("ЗН-%1").arg(i);
        QString month = QString::number(1 + i % 12);
        QString notes = i % 5 ? QString() : QStringLiteral("поверен в срок");
        QString tail;
        switch (i % 97) {
        case 13: // repeats the key of the row before
            number = QStringLiteral("ЗН-%1").arg(i - 1);
            month = QString::number(1 + (i - 1) % 12);
            break;
        case 29: month = QStringLiteral("13"); break;
        case 41: notes = QString(1500, u'ж'); break;                  // longer than a line may hold
        case 53: notes = QStringLiteral("галочка ✓"); break;           // no Windows-1251 byte
        case 67: tail = QStringLiteral("хвост"); break;
        case 71: text += u'\n'; break;
        default: break;
        }
        if (i == 500)
            notes = QString(70000, u'ы'); // a line longer than is ever gathered whole

        text += QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10\n")
                    .arg(g(1), g(2), g(3), g(4 + i / 50), month, g(5), g(6), number, notes, tail);
    }
    return text + QStringLiteral("%1|%2|%3|%4|5|%5|%6|последний|").arg(g(1), g(2), g(3), g(4), g(5), g(6));
}

struct Outcome
{
    bool read = false;
    QStringList rows;
    QStringList report;
    quint64 hash = 0;
    bool operator==(const Outcome &) const = default;
};

Outcome readWith(const QString &path, TableFileSource::Tuning tuning, FileSystem *fs = nullptr)
{
    const auto was = TableFileSource::setTuning(tuning);
    TableSet tables;
    ScriptedDesktop desktop;
    desktop.allowSystemErrors(true);
    LoadReport report;
    Tfiler filer(path, tables.tVendorNumbers, desktop);
    if (fs)
        filer.setFileSystem(*fs);
    Outcome o;
    o.read = filer.read(&report);
    TableFileSource::setTuning(was);
    memtable::Table &t = tables.tVendorNumbers;
    for (t.first(); !t.eof(); t.next())
        o.rows << t.fieldByName(u"vendor_number").asString() + u'|' + t.fieldByName(u"notes").asString();
    for (const LoadProblem &p : report.problems())
        o.report << QStringLiteral("%1: %2").arg(p.line).arg(p.reason);
    o.hash = filer.stamp().hash;
    return o;
}

constexpr TableFileSource::Tuning kOneThread{qint64(1) << 40, 1 << 20};

struct Encoding
{
    const char *name;
    QByteArray (*make)(const QString &text);
};

class ReadAhead : public ::testing::TestWithParam<Encoding>
{
};

TEST_P(ReadAhead, GivesWhatReadingInOnePieceGives)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("vendor_numbers.txt"));
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), GetParam().make(serialNumbers(3000)));
    const Outcome whole = readWith(path, kOneThread);
    ASSERT_TRUE(whole.read);
    ASSERT_GT(whole.rows.size(), 2800);
    // Every kind of broken row shows up (about 30 of each), and the unfinished last line.
    ASSERT_GE(whole.report.size(), 4 * 30) << whole.report.join(u'\n').toStdString();
    EXPECT_TRUE(whole.report.filter(QStringLiteral("не завершена")).size() == 1);
    for (const qint64 chunk : {3, 4096, 65537, 1 << 20}) {
        const Outcome ahead = readWith(path, {0, chunk});
        EXPECT_TRUE(ahead == whole) << "reads of " << chunk << " bytes: " << ahead.rows.size() << " rows, "
                                    << ahead.report.size() << " problems, against " << whole.rows.size() << " and "
                                    << whole.report.size();
    }
}

QByteArray inEncoding(const QString &text, QStringConverter::Encoding e)
{
    return QStringEncoder(e, QStringConverter::Flag::WriteBom).encode(text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadAhead,
    ::testing::Values(
        // The sign without a Windows-1251 byte stands as '?' in a Windows-1251 file.
        Encoding{"Windows1251", [](const QString &t) { return TestFolder::cp1251(QString(t).replace(u'✓', u'?')); }},
        Encoding{"Utf8", [](const QString &t) { return inEncoding(t, QStringConverter::Utf8); }},
        Encoding{"Utf16LE", [](const QString &t) { return inEncoding(t, QStringConverter::Utf16LE); }},
        Encoding{"CrLf", [](const QString &t) { return inEncoding(QString(t).replace(u"\n"_qs, u"\r\n"_qs), QStringConverter::Utf8); }},
        Encoding{"CrOnly", [](const QString &t) { return TestFolder::cp1251(QString(t).replace(u'\n', u'\r').replace(u'✓', u'?')); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReadAhead, AReadThatFailsPartWayKeepsTheRowsBeforeIt)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("vendor_numbers.txt"));
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), TestFolder::cp1251(serialNumbers(3000).replace(u'✓', u'?')));
    const Outcome whole = readWith(path, kOneThread);
    FaultyFileSystem fs;
    fs.failAt(FaultyFileSystem::Op::Read, 20, EIO);
    const Outcome cut = readWith(path, {0, 4096}, &fs);
    EXPECT_FALSE(cut.read);
    EXPECT_GT(cut.rows.size(), 0);
    EXPECT_LT(cut.rows.size(), whole.rows.size());
    for (const QString &row : cut.rows)
        ASSERT_TRUE(whole.rows.contains(row)) << row.toStdString();
    EXPECT_EQ(cut.report.filter(QStringLiteral("файл не прочитан")).size(), 1) << cut.report.join(u'\n').toStdString();
}

// A file with no line end at all (junk) is handed on in pieces of about one read, not gathered
// whole, and reads as it always did: no row, one report.
TEST(ReadAhead, ALineLongerThanAReadComesInPieces)
{
    TestFolder folder;
    const QByteArray junk = QByteArray("abc|").repeated(1 << 18); // 1 MB, no line end
    folder.writeBytes(QStringLiteral("junk.txt"), junk);
    const auto was = TableFileSource::setTuning({0, 4096});
    FileSystem &fs = FileSystem::native();
    const FileSystem::Handle file = fs.openRead(folder.filePath(QStringLiteral("junk.txt")));
    ASSERT_NE(file, FileSystem::kNoHandle);
    qsizetype total = 0, largest = 0;
    {
        TableFileSource source(fs, file, junk.size());
        TextBlock block;
        while (source.next(block)) {
            total += block.bytes.size();
            largest = std::max(largest, block.bytes.size());
        }
        EXPECT_FALSE(source.failed());
    }
    fs.close(file);
    EXPECT_EQ(total, junk.size());
    // Pieces of 64 KB and a read.
    EXPECT_LE(largest, 64 * 1024 + 4096);
    const Outcome o = readWith(folder.filePath(QStringLiteral("junk.txt")), {0, 4096});
    EXPECT_TRUE(o.rows.isEmpty());
    ASSERT_EQ(o.report.size(), 1);
    EXPECT_TRUE(o.report[0].contains(QStringLiteral("нет ни одного перевода строки"))) << o.report[0].toStdString();
    TableFileSource::setTuning(was);
}

// A reader that stops before the end of the file (an exception while storing its rows) stops
// the thread reading ahead; nothing waits for ever.
TEST(ReadAhead, StopsWhenItsReaderGoesAway)
{
    TestFolder folder;
    QByteArray lines;
    for (int i = 0; i < 50000; ++i)
        lines += "x|\n";
    folder.writeBytes(QStringLiteral("big.txt"), lines);
    const auto was = TableFileSource::setTuning({0, 100});
    FileSystem &fs = FileSystem::native();
    const FileSystem::Handle file = fs.openRead(folder.filePath(QStringLiteral("big.txt")));
    ASSERT_NE(file, FileSystem::kNoHandle);
    {
        TableFileSource source(fs, file, lines.size());
        TextBlock block;
        ASSERT_TRUE(source.next(block));
        // Whole lines, the first of many blocks.
        EXPECT_TRUE(block.bytes.endsWith('\n'));
        EXPECT_EQ(block.bytes.size() % 3, 0);
        EXPECT_LT(block.bytes.size(), lines.size());
        EXPECT_EQ(block.ends.size(), size_t(block.bytes.size() / 3 * 2));
    }
    fs.close(file);
    TableFileSource::setTuning(was);
}

} // namespace
} // namespace tabulon::test
