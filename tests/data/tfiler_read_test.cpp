// Reading table files: what is read, what is skipped and how each skip is reported.
#include "data/loadreport.h"
#include "data/tableset.h"
#include "data/tfiler.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

// Builds a GUID text whose first group is n padded to eight decimal digits. For example, g(1)
// gives {00000001-0000-0000-0000-000000000000}, and each n gives a different id.
QString g(int n) { return QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')); }

// These are the nine columns of vendor_numbers.txt. Every name, the last one too, is followed by
// '|'.
const QString kHeader = QStringLiteral(
    "client_branch_id|maintenance_type_id|service_place_id|instrument_id|schedule_month|service_id|si_category_id|vendor_number|notes|\n");

// A serial-number line with the given number, month and notes.
QString row(const QString &number, const QString &month = QStringLiteral("5"), const QString &notes = {})
{
    // Fills kHeader's columns in order: branch empty, maintenance_type_id g(1), service place
    // empty, instrument_id g(2), the month, service empty, si_category_id g(3), the number and the
    // notes, then a closing '|'.
    return QStringLiteral("|%1||%2|%3||%4|%5|%6|\n").arg(g(1), g(2), month, g(3), number, notes);
}

// One file body, with the serial numbers that must survive reading and the problems the report
// must list, in order.
struct ReadCase
{
    const char *name;
    QByteArray bytes;
    QStringList numbers;          // vendor_number of the rows read, in index order
    std::vector<std::pair<int, const char *>> problems; // line and a piece of the reason
};

// Encodes the text with TestFolder::cp1251, a one-byte-per-character encoding, so the runs of 'x'
// below measure bytes exactly.
QByteArray bytes(const QString &s) { return TestFolder::cp1251(s); }

std::vector<ReadCase> readCases()
{
    const QString h = kHeader;
    return {
        {"HeaderOnly", bytes(h), {}, {}},
        {"TwoRows", bytes(h + row("A1") + row("A2")), {"A1", "A2"}, {}},
        {"CrLfLinesLoseTheirCarriageReturn",
         bytes(QString(h).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) + QString(row("A1", "5", "x")).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) + row("A2")),
         {"A1", "A2"}, {}},
        {"EmptyLinesAreSkipped", bytes(h + "\n" + row("A1") + "\n\n" + row("A2")), {"A1", "A2"}, {}},
        {"UnknownColumnIgnoredAndReported", bytes("extra|" + QString(h) + "zzz|" + row("A1")), {"A1"},
         {{1, "столбец «extra» не соответствует ни одному полю"}}},
        {"ColumnsInAnotherOrderAndHeaderBlanks",
         bytes(QStringLiteral(" vendor_number |schedule_month|si_category_id|instrument_id|maintenance_type_id|\n"
                              "B7|3|%1|%2|%3|\n").arg(g(3), g(2), g(1))),
         {"B7"}, {}},
        {"RequiredValueMissing", bytes(h + row("A1") + row("") + row("A3")), {"A1", "A3"},
         {{3, "не заполнено обязательное поле 'vendor_number'"}}},
        {"DuplicateKeyKeepsTheFirst", bytes(h + row("A1", "5", "first") + row("A1", "5", "second")), {"A1"},
         {{3, "повторяет ключ"}}},
        {"MonthAboveTwelve", bytes(h + row("A1", "13") + row("A2")), {"A2"}, {{2, "от 0 до 12"}}},
        {"TextInANumberField", bytes(h + row("A1", "май") + row("A2")), {"A2"}, {{2, "'май'"}}},
        {"NotAGuid", bytes(h + QStringLiteral("|{nope}||%1|5||%2|A1||\n").arg(g(2), g(3)) + row("A2")), {"A2"},
         {{2, "GUID"}}},
        {"MoreValuesThanNames", bytes(h + QString(row("A1")).replace(QStringLiteral("\n"), QStringLiteral("extra|\n")) + row("A2")), {"A2"},
         {{2, "значений больше"}}},
        {"ValueLongerThan1023Bytes", bytes(h + row(QString(1100, u'x')) + row("A2")), {"A2"}, {{2, "длиннее 1023"}}},
        {"ValueOf1024Bytes", bytes(h + row("A1", "5", QString(1024, u'x')) + row("A2")), {"A2"}, {{2, "длиннее 1023"}}},
        {"ValueOf1023BytesIsCutToItsField", bytes(h + row("A1", "5", QString(1023, u'x'))), {"A1"}, {}},
        {"LastLineWithoutLineEnd", bytes(h + row("A1") + QString(row("A2")).chopped(1)), {"A1"},
         {{3, "не завершена"}}},
        {"TextAfterTheLastDelimiterIsDropped", bytes(h + QString(row("A1")).replace(QStringLiteral("\n"), QStringLiteral("tail\n")) + row("A2")),
         {"A1", "A2"}, {{2, "«tail»"}}},
        {"StrayDelimiters", bytes(h + "||||||||||||||||\n" + row("A1")), {"A1"}, {{2, "значений больше"}}},
        {"BinaryJunk", QByteArray(bytes(h) + QByteArray("\x00\x01\xff|\x98|\n", 7) + bytes(row("A1"))), {"A1"},
         {{2, "GUID"}}},
    };
}

// Parameterised over readCases(); the fixture adds no state of its own.
class ReadFiles : public ::testing::TestWithParam<ReadCase> {};

// Writes the case's bytes as vendor_numbers.txt and reads them into tVendorNumbers, then checks
// the rows kept and the report.
TEST_P(ReadFiles, ReadRowsAndReportSkips)
{
    const ReadCase &k = GetParam();
    TestFolder folder;
    folder.writeBytes(QStringLiteral("vendor_numbers.txt"), k.bytes);
    TableSet tables;
    ScriptedDesktop desktop;
    LoadReport report;
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    // read() still returns true when rows are skipped; the skips go to the report, not to
    // messages.
    ASSERT_TRUE(filer.read(&report));
    Table &t = tables.tVendorNumbers;
    // This holds even when the rejected row is the last line of the file.
    EXPECT_FALSE(t.isEditing()) << "no row may stay in insert state";
    QStringList numbers;
    // Walks the rows in the table's index order until eof.
    for (t.first(); !t.eof(); t.next())
        numbers << t.fieldByName(u"vendor_number").asString();
    EXPECT_EQ(numbers, k.numbers);
    // The counts must match before the loop indexes both lists; the full report text is printed on
    // failure.
    ASSERT_EQ(report.problems().size(), k.problems.size()) << report.text().toStdString();
    for (size_t i = 0; i < k.problems.size(); ++i) {
        EXPECT_EQ(report.problems()[i].file, QStringLiteral("vendor_numbers.txt"));
        EXPECT_EQ(report.problems()[i].line, k.problems[i].first);
        // A reason only needs to contain the case's fragment. The fragments are UTF-8 literals,
        // hence fromUtf8.
        EXPECT_TRUE(report.problems()[i].reason.contains(QString::fromUtf8(k.problems[i].second)))
            << report.problems()[i].reason.toStdString();
    }
    desktop.verifyDone();
}

// Each case's name becomes its test's suffix, so the names must stay letters and digits only, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Files, ReadFiles, ::testing::ValuesIn(readCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Values are not trimmed or reformatted. Blanks around the number stay, month 0 is accepted,
// symbols in notes survive, and an empty GUID column reads as null.
TEST(ReadFiles, ValuesAreTakenAsTheyStand)
{
    TestFolder folder;
    folder.write(QStringLiteral("vendor_numbers.txt"), kHeader + row(QStringLiteral(" A 1 "), QStringLiteral("0"), QStringLiteral("«Прим.» №5 °C")));
    TableSet tables;
    ScriptedDesktop desktop;
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    ASSERT_TRUE(filer.read());
    Table &t = tables.tVendorNumbers;
    t.first();
    EXPECT_EQ(t.fieldByName(u"vendor_number").asString(), QStringLiteral(" A 1 "));
    EXPECT_EQ(t.fieldByName(u"schedule_month").value(), QVariant(0));
    EXPECT_EQ(t.fieldByName(u"notes").asString(), QStringLiteral("«Прим.» №5 °C"));
    EXPECT_TRUE(t.fieldByName(u"client_branch_id").isNull());
    // headerNames() holds the nine names of kHeader as the reader found them.
    EXPECT_EQ(filer.headerNames().size(), 9);
}

// vendor_number holds 20 characters, so a 24-character value keeps its first 20 and the row is
// still read.
TEST(ReadFiles, StringsLongerThanTheirFieldAreCut)
{
    TestFolder folder;
    folder.write(QStringLiteral("vendor_numbers.txt"), kHeader + row(QStringLiteral("123456789012345678901234")));
    TableSet tables;
    ScriptedDesktop desktop;
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    ASSERT_TRUE(filer.read());
    tables.tVendorNumbers.first();
    EXPECT_EQ(tables.tVendorNumbers.fieldByName(u"vendor_number").asString(), QStringLiteral("12345678901234567890"));
}

// A missing file is not an error: read() opens the table empty and shows nothing.
TEST(ReadFiles, MissingFileGivesAnEmptyTableWithoutAMessage)
{
    TestFolder folder;
    TableSet tables;
    ScriptedDesktop desktop;
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    EXPECT_TRUE(filer.read());
    EXPECT_TRUE(tables.tVendorNumbers.isActive());
    EXPECT_EQ(tables.tVendorNumbers.recordCount(), 0);
    EXPECT_TRUE(desktop.messages().empty());
}

// A folder in the file's place makes opening fail. read() then returns false and shows one message
// with no caption and only an Ok button, naming the file.
TEST(ReadFiles, UnreadableFileShowsTheSystemsDescription)
{
    TestFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("vendor_numbers.txt"))); // a folder cannot be read
    TableSet tables;
    ScriptedDesktop desktop;
    // The message carries the system's own error text, which the desktop must be told to allow.
    desktop.allowSystemErrors(true);
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    EXPECT_FALSE(filer.read());
    ASSERT_EQ(desktop.messages().size(), 1u);
    const Message &m = desktop.messages().front();
    EXPECT_TRUE(m.caption.isEmpty());
    EXPECT_FALSE(m.owned);
    EXPECT_EQ(m.buttons, MessageButtons(MessageButton::Ok));
    EXPECT_TRUE(m.text.contains(QStringLiteral("vendor_numbers.txt"))) << m.text.toStdString();
}

// The reader takes a column's value again without checking it when it is the text the column
// took last. A text of the folder read before must not count: after a reload its pool id may name
// another text, one that was never checked as a GUID.
TEST(ReadFiles, ATextOfTheFileReadBeforeIsCheckedAgain)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("service_places.txt"));
    TableSet tables;
    ScriptedDesktop desktop;
    // One Tfiler reads the same path twice, so any state it keeps from the first read is still
    // there for the second.
    Tfiler filer(path, tables.tServicePlaces, desktop);
    folder.write(QStringLiteral("service_places.txt"),
                 QStringLiteral("service_place_id|service_place_name|\n%1|Лаборатория|\n").arg(g(1)));
    ASSERT_TRUE(filer.read());
    ASSERT_EQ(tables.tServicePlaces.totalRowCount(), 1);
    // The name comes first now and takes the pool id the GUID had.
    folder.write(QStringLiteral("service_places.txt"),
                 QStringLiteral("service_place_name|service_place_id|\nЦех|Цех|\n"));
    LoadReport report;
    ASSERT_TRUE(filer.read(&report));
    // The second read replaces the first file's row rather than adding to it. Its only row fails
    // the GUID check, which leaves none.
    EXPECT_EQ(tables.tServicePlaces.totalRowCount(), 0);
    ASSERT_EQ(report.problems().size(), 1u) << report.text().toStdString();
    EXPECT_EQ(report.problems()[0].line, 2);
    EXPECT_TRUE(report.problems()[0].reason.contains(QStringLiteral("GUID"))) << report.text().toStdString();
}

TEST(ReadFiles, DetailRowsKeepTheirOwnLinkValues)
{
    // A serial number without a branch stays without one, whatever schedule row is current.
    TestFolder folder;
    folder.write(QStringLiteral("vendor_numbers.txt"), kHeader + row(QStringLiteral("A1")));
    TableSet tables;
    ScriptedDesktop desktop;
    Table &s = tables.tSchedule;
    // A posted schedule row with branch g(9) and instrument g(7) becomes the current row before
    // the serial numbers are read.
    s.open();
    s.insert();
    s.fieldByName(u"client_branch_id").setAsString(g(9));
    s.fieldByName(u"service_place_id").setAsString(g(8));
    s.fieldByName(u"instrument_id").setAsString(g(7));
    s.fieldByName(u"schedule_month").setAsInteger(1);
    s.fieldByName(u"schedule_year").setAsInteger(2027);
    s.fieldByName(u"count_perfect").setAsInteger(1);
    s.fieldByName(u"si_category_id").setAsString(g(6));
    s.post();
    Tfiler filer(folder.filePath(QStringLiteral("vendor_numbers.txt")), tables.tVendorNumbers, desktop);
    ASSERT_TRUE(filer.read());
    Table &v = tables.tVendorNumbers;
    // Under tScheduleIndex2 the table shows only rows that belong to the current schedule row, and
    // the row just read does not.
    EXPECT_EQ(v.recordCount(), 0) << "not under the current schedule row";
    // Clearing the index name shows every row, so the row just read can be inspected.
    v.setIndexName(QString());
    ASSERT_EQ(v.recordCount(), 1);
    v.first();
    EXPECT_TRUE(v.fieldByName(u"client_branch_id").isNull());
    // instrument_id is the file's g(2), not the schedule row's g(7).
    EXPECT_EQ(v.fieldByName(u"instrument_id").asString(), g(2));
}

TEST(ReadFiles, DatesAndNumbersOfTheScheduleFile)
{
    TestFolder folder;
    const QString header = QStringLiteral("service_place_id|instrument_id|schedule_month|schedule_year|count_perfect|"
                                          "count_defective|si_category_id|verification_last_date|\n");
    QString text = header;
    text += QStringLiteral("%1|%2|1|2027|3|-2|%3|07.03.2025|\n").arg(g(1), g(2), g(3));
    text += QStringLiteral("%1|%2|2|2027|3||%3||\n").arg(g(1), g(2), g(3));
    text += QStringLiteral("%1|%2|3|2027|3||%3|31.02.2027|\n").arg(g(1), g(2), g(3));
    text += QStringLiteral("%1|%2|4|2027|70000||%3||\n").arg(g(1), g(2), g(3));
    folder.write(QStringLiteral("schedule.txt"), text);
    TableSet tables;
    ScriptedDesktop desktop;
    LoadReport report;
    Tfiler filer(folder.filePath(QStringLiteral("schedule.txt")), tables.tSchedule, desktop);
    ASSERT_TRUE(filer.read(&report));
    Table &s = tables.tSchedule;
    // Only the first two of the four data rows survive.
    ASSERT_EQ(s.recordCount(), 2);
    s.first();
    EXPECT_EQ(s.fieldByName(u"verification_last_date").asDate(), QDate(2025, 3, 7));
    EXPECT_EQ(s.fieldByName(u"count_defective").value(), QVariant(-2));
    s.next();
    EXPECT_TRUE(s.fieldByName(u"verification_last_date").isNull());
    EXPECT_TRUE(s.fieldByName(u"count_defective").isNull());
    ASSERT_EQ(report.problems().size(), 2u);
    EXPECT_EQ(report.problems()[0].line, 4);
    EXPECT_EQ(report.problems()[1].line, 5);
    EXPECT_TRUE(report.problems()[1].reason.contains(QStringLiteral("от 0 до 65535")));
}

} // namespace
} // namespace tabulon::test
