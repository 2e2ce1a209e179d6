// Workbooks LibreOffice wrote (tests/sheet/fixtures, made by tools/sheet/make-fixtures.sh): the
// same client's list read from .xlsx and from .ods gives the same cells, merges and hidden columns.
#include "sheetfixture.h"

#include <QRegularExpression>

using namespace tabulon::sheet;
using Kind = SheetCell::Kind;
using sheettest::fixture;

namespace {

// An expected cell at a zero-based row and column. number holds the value for Number, the serial
// for Date and 1 or 0 for Bool. date defaults to invalid, so cells that are not dates also assert
// that they have no date.
struct Expected
{
    int row;
    int column;
    Kind kind;
    const char *shown;
    double number = 0;
    QDate date = {};
};

// The first sheet of client.fods, cell by cell.
const std::vector<Expected> kClientCells = {
    {0, 0, Kind::Text, "ООО «Ромашка»"},
    {1, 0, Kind::Text, "Перечень средств измерений на 2025 год"},
    {2, 0, Kind::Empty, ""},
    {3, 0, Kind::Text, "№ п/п"},
    {3, 1, Kind::Text, "Средство измерений"},
    {3, 2, Kind::Empty, ""},
    {3, 3, Kind::Text, "Заводской номер"},
    {4, 1, Kind::Text, "Наименование"},
    {4, 2, Kind::Text, "Тип (скрыт)"},
    {5, 0, Kind::Number, "1", 1},
    {5, 1, Kind::Text, "Манометр показывающий"},
    {5, 3, Kind::Number, "0245157", 245157},           // a number in the format 0000000
    {5, 4, Kind::Date, "15.03.2024", 45366, {2024, 3, 15}},
    {5, 5, Kind::Number, "1250,50", 1250.5},
    {5, 6, Kind::Text, "класс 1,5"},
    {6, 1, Kind::Text, "Термометр  лабораторный"},     // two spaces kept
    {6, 3, Kind::Text, "0012345"},                    // a number stored as text
    {6, 4, Kind::Date, "05.01.1999", 36165, {1999, 1, 5}},
    {6, 5, Kind::Number, "0,10", 0.1},
    {6, 6, Kind::Text, "первая строка\nвторая строка"},
    {7, 0, Kind::Empty, ""},                          // the empty row in the middle
    {8, 3, Kind::Text, "000001"},
    {8, 4, Kind::Date, "31.12.2025", 46022, {2025, 12, 31}},
    {8, 5, Kind::Number, "1,5", 1.5},
    {8, 6, Kind::Bool, "ИСТИНА", 1},
};

// SetUp reads the workbook once for each test. A failed ASSERT in it makes gtest skip the test
// body, so file is known to be ok in every test.
class ClientWorkbook : public testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        file = readWorkbook(fixture(GetParam()));
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
    }
    SheetFile file;
};

// The workbook has two sheets, so index 2 is past the end. readSheet must return nothing and leave
// a message that names the sheet by its one-based number 3.
TEST_P(ClientWorkbook, ListsItsSheets)
{
    EXPECT_EQ(file.sheetNames(), (QStringList{QStringLiteral("Приборы"), QStringLiteral("Эталоны")}));
    const auto second = file.readSheet(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->name, QStringLiteral("Эталоны"));
    EXPECT_EQ(second->cell(0, 0).shown, QStringLiteral("Гиря 1 кг"));
    EXPECT_EQ(second->cell(0, 1).number, 7);
    EXPECT_FALSE(file.readSheet(2));
    EXPECT_TRUE(file.error().contains(QStringLiteral("нет листа номер 3"))) << file.error().toStdString();
}

// The SCOPED_TRACE shows the A1-style name, so row 5 and column 3 appear as "D6".
TEST_P(ClientWorkbook, CellsHoldTheirValuesAndTheTextShown)
{
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet) << file.error().toStdString();
    for (const Expected &e : kClientCells) {
        const SheetCell &c = sheet->cell(e.row, e.column);
        SCOPED_TRACE(testing::Message() << columnName(e.column).toStdString() << e.row + 1);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.shown, QString::fromUtf8(e.shown));
        // Dates are compared by number too: 15.03.2024 must hold serial 45366 in both formats.
        if (e.kind == Kind::Number || e.kind == Kind::Date || e.kind == Kind::Bool) {
            EXPECT_DOUBLE_EQ(c.number, e.number);
        }
        EXPECT_EQ(c.date, e.date);
    }
    // The sheet ends with its last row that holds something, whatever the file repeats after it.
    EXPECT_EQ(sheet->rowCount(), 9);
    // Seven columns, A to G, while the last one used in the table has index 6.
    EXPECT_EQ(sheet->columnCount(), 7);
    EXPECT_TRUE(sheet->warnings.isEmpty());
}

// Merges are sorted by top-left corner first, so the comparison does not depend on the order the
// reader lists them in.
TEST_P(ClientWorkbook, MergedHeaderAndHiddenColumn)
{
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet);
    std::vector<CellRange> merges = sheet->merges;
    std::sort(merges.begin(), merges.end(), [](const CellRange &a, const CellRange &b) {
        return std::tie(a.firstRow, a.firstColumn) < std::tie(b.firstRow, b.firstColumn);
    });
    const std::vector<CellRange> expected = {
        {3, 0, 4, 0}, {3, 1, 3, 2}, {3, 3, 4, 3}, {3, 4, 4, 4}, {3, 5, 4, 5}, {3, 6, 4, 6},
    };
    EXPECT_EQ(merges, expected);
    // (4,0) is covered by the range starting at (3,0) but is not its first corner, so mergeAt must
    // find a range from any cell it covers.
    ASSERT_TRUE(sheet->mergeAt(4, 0));
    EXPECT_EQ(*sheet->mergeAt(4, 0), (CellRange{3, 0, 4, 0}));
    // The loop checks one column past the last used one. Only column 2, under the header "Тип
    // (скрыт)", is hidden.
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(sheet->isColumnHidden(c), c == 2) << c;
    EXPECT_FALSE(sheet->isRowHidden(7));
}

// substr(7) removes "client." and leaves "xlsx" or "ods" as the test name.
INSTANTIATE_TEST_SUITE_P(Formats, ClientWorkbook, testing::Values("client.xlsx", "client.ods"),
                         [](const auto &info) { return std::string(info.param).substr(7); });

// The CSV a client sent, and what LibreOffice made of it opening it in Russian: the text file
// keeps the serial number's zeros as written; the workbooks hold it as a number.
struct PlainCase
{
    // file is the fixture to read. serial is the text that cell (1,2) must show for it.
    const char *file;
    const char *serial;
};

class PlainList : public testing::TestWithParam<PlainCase>
{
};

// Cell (1,2) is a Number in all three files, but the CSV shows it as written, "0245157", while the
// workbooks show "245157".
TEST_P(PlainList, ReadsAsTheClientSeesIt)
{
    SheetFile file = readWorkbook(fixture(GetParam().file));
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rowCount(), 4);
    EXPECT_EQ(sheet->cell(0, 2).shown, QStringLiteral("Зав. №"));
    EXPECT_EQ(sheet->cell(1, 2).kind, Kind::Number);
    EXPECT_EQ(sheet->cell(1, 2).shown, QString::fromUtf8(GetParam().serial));
    EXPECT_EQ(sheet->cell(2, 0).shown, QStringLiteral("Весы \"Масса\""));
    EXPECT_EQ(sheet->cell(1, 3).kind, Kind::Date);
    EXPECT_EQ(sheet->cell(1, 3).date, QDate(2024, 3, 15));
    EXPECT_EQ(sheet->cell(2, 3).date, QDate(2025, 2, 1)); // 01.02.25
    EXPECT_EQ(sheet->cell(1, 5).number, 1.5);
    EXPECT_EQ(sheet->cell(1, 5).shown, QStringLiteral("1,5"));
    EXPECT_EQ(sheet->cell(3, 2).kind, Kind::Text);
    EXPECT_EQ(sheet->cell(3, 2).shown, QStringLiteral("A-77"));
    // Cell (3,3) must be empty in all three files.
    EXPECT_TRUE(sheet->cell(3, 3).isEmpty());
}

// substr(6) removes "plain." to name the case.
INSTANTIATE_TEST_SUITE_P(Formats, PlainList,
                         testing::Values(PlainCase{"plain.csv", "0245157"}, PlainCase{"plain.xlsx", "245157"},
                                         PlainCase{"plain.ods", "245157"}),
                         [](const auto &info) { return std::string(info.param.file).substr(6); });

// The file counts days from 1904, and the cell must still give 15 March 2024 and show it in the
// day.month.year form.
TEST(Workbook, Dates1904CountFromTheirOwnDay)
{
    SheetFile file = readWorkbook(fixture("dates1904.xlsx"));
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->cell(0, 1).kind, Kind::Date);
    EXPECT_EQ(sheet->cell(0, 1).date, QDate(2024, 3, 15));
    EXPECT_EQ(sheet->cell(0, 1).shown, QStringLiteral("15.03.2024"));
    EXPECT_DOUBLE_EQ(sheet->cell(0, 1).number, 45366); // counted as the 1900 system counts
}

// What LibreOffice never writes but other programs do: cells without references, each type of
// cell, rich text in runs, escaped characters, a hidden row.
TEST(Workbook, XlsxCellsOfEveryType)
{
    // Worked layout: the first row has r="2", so it is row index 1. A cell without r takes the
    // next column, so D2 lands at column 3 and the cell after it at 4. The second row has no r and
    // follows as index 2. _x000D_ becomes '\r'. Runs are joined, the rPh text is dropped, and
    // xml:space keeps the trailing space.
    const QByteArray data = R"(<row r="2" hidden="1"><c><v>1</v></c><c r="D2"><v>2</v></c><c><v>3</v></c></row>)"
                            R"(<row><c t="b"><v>0</v></c><c t="e"><v>#N/A</v></c><c t="str"><f>A1</f><v>a_x000D_b</v></c>)"
                            R"(<c t="inlineStr"><is><r><t>Мано</t></r><r><rPr><b/></rPr><t xml:space="preserve">метр </t></r><rPh><t>x</t></rPh></is></c>)"
                            R"(<c t="d"><v>2024-03-15T10:30:00</v></c></row>)";
    sheettest::TempFiles dir;
    SheetFile file = readWorkbook(dir.write(QStringLiteral("a.xlsx"), sheettest::xlsxWith(data)));
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet) << file.error().toStdString();
    // Three rows, because index 0 has nothing but still counts before row index 1.
    EXPECT_EQ(sheet->rowCount(), 3);
    EXPECT_TRUE(sheet->isRowHidden(1));
    EXPECT_FALSE(sheet->isRowHidden(2));
    EXPECT_EQ(sheet->cell(1, 0).number, 1);
    EXPECT_EQ(sheet->cell(1, 3).number, 2);
    EXPECT_EQ(sheet->cell(1, 4).number, 3); // the next position after D2
    const std::vector<std::pair<Kind, QString>> third = {
        {Kind::Bool, QStringLiteral("ЛОЖЬ")}, {Kind::Text, QStringLiteral("#N/A")}, {Kind::Text, QStringLiteral("a\rb")},
        {Kind::Text, QStringLiteral("Манометр ")}, {Kind::Date, QStringLiteral("15.03.2024 10:30")},
    };
    for (size_t c = 0; c < third.size(); ++c) {
        EXPECT_EQ(sheet->cell(2, int(c)).kind, third[c].first) << c;
        EXPECT_EQ(sheet->cell(2, int(c)).shown, third[c].second) << c;
    }
    EXPECT_EQ(sheet->cell(2, 4).time, QTime(10, 30));
}

// The same for OpenDocument: value types LibreOffice writes for other formats, the text of
// paragraphs with spaces, tabs, breaks, spans and a note that is not the cell's text.
TEST(Workbook, OdsCellsOfEveryType)
{
    // Worked values: PT10H30M is 10.5/24 = 0.4375 of a day, with no date. 08:05 on 15 March 2024
    // is 45366 + 8/24 + 5/1440. text:s with c="3" gives three spaces. The annotation is dropped.
    // number-columns-repeated="2" fills two cells. An empty text:p leaves an Empty cell.
    const QByteArray rows =
        R"(<table:table-row table:visibility="collapse">)"
        R"(<table:table-cell office:value-type="percentage" office:value="0.125"><text:p>12,5%</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="currency" office:currency="RUB" office:value="1500"><text:p>1 500,00 ₽</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="time" office:time-value="PT10H30M00S"><text:p>10:30</text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="boolean" office:boolean-value="false"/>)"
        R"(<table:table-cell office:value-type="float" office:value="2.5"/>)"
        R"(<table:table-cell office:value-type="date" office:date-value="2024-03-15T08:05:00"><text:p>15.03.2024 08:05</text:p></table:table-cell>)"
        R"(</table:table-row><table:table-row>)"
        R"(<table:table-cell office:value-type="string"><office:annotation><text:p>примечание</text:p></office:annotation>)"
        R"(<text:p>а<text:s text:c="3"/>б<text:tab/>в<text:line-break/>г <text:span text:style-name="T1">д</text:span></text:p></table:table-cell>)"
        R"(<table:table-cell office:value-type="string"><text:p/></table:table-cell>)"
        R"(<table:table-cell table:number-columns-repeated="2" office:value-type="string"><text:p>x</text:p></table:table-cell>)"
        R"(</table:table-row>)";
    sheettest::TempFiles dir;
    SheetFile file = readWorkbook(dir.write(QStringLiteral("a.ods"), sheettest::odsWith(rows)));
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet) << file.error().toStdString();
    EXPECT_TRUE(sheet->isRowHidden(0));
    // Each entry is row, column, kind, number and shown text. Text and Empty cells expect number
    // 0.
    const std::vector<std::tuple<int, int, Kind, double, QString>> cells = {
        {0, 0, Kind::Number, 0.125, QStringLiteral("12,5%")},
        {0, 1, Kind::Number, 1500, QStringLiteral("1 500,00 ₽")},
        {0, 2, Kind::Date, 0.4375, QStringLiteral("10:30")},
        {0, 3, Kind::Bool, 0, QStringLiteral("ЛОЖЬ")},                // no text: shown as a spreadsheet would
        {0, 4, Kind::Number, 2.5, QStringLiteral("2,5")},
        {0, 5, Kind::Date, 45366 + 8.0 / 24 + 5.0 / 1440, QStringLiteral("15.03.2024 08:05")},
        {1, 0, Kind::Text, 0, QStringLiteral("а   б\tв\nг д")},
        {1, 1, Kind::Empty, 0, QString()},
        {1, 2, Kind::Text, 0, QStringLiteral("x")},
        {1, 3, Kind::Text, 0, QStringLiteral("x")},
    };
    for (const auto &[r, c, kind, number, shown] : cells) {
        SCOPED_TRACE(testing::Message() << r << ":" << c);
        EXPECT_EQ(sheet->cell(r, c).kind, kind);
        EXPECT_NEAR(sheet->cell(r, c).number, number, 1e-9);
        EXPECT_EQ(sheet->cell(r, c).shown, shown);
    }
    EXPECT_EQ(sheet->cell(0, 2).time, QTime(10, 30));
    // A cell holding only a time must not carry a valid date.
    EXPECT_FALSE(sheet->cell(0, 2).date.isValid());
    EXPECT_EQ(sheet->cell(0, 5).time, QTime(8, 5));
}

// Letters count in base 26 with no zero digit: "AB" is 26 + 1 = 27 and "zz" is 26·26 + 25 = 701.
// Lower case letters and '$' are accepted. columnName must give back the letters without '$' or
// digits, in upper case.
TEST(Workbook, CellReferences)
{
    int row = -1, column = -1;
    const std::vector<std::tuple<const char *, int, int>> good = {{"A1", 0, 0}, {"AB12", 11, 27}, {"$C$3", 2, 2},
                                                                  {"XFD1048576", 1048575, 16383}, {"zz9", 8, 701}};
    for (const auto &[ref, r, c] : good) {
        ASSERT_TRUE(parseCellReference(QString::fromLatin1(ref), row, column)) << ref;
        EXPECT_EQ(row, r) << ref;
        EXPECT_EQ(column, c) << ref;
        EXPECT_EQ(columnName(c), QString::fromLatin1(ref).remove(u'$').toUpper().remove(QRegularExpression(QStringLiteral("\\d"))));
    }
    // Rejected forms: an empty string, letters with no row, a row with no letters, row 0, a digit
    // first, a letter after the row, five letters, and a letter outside A to Z.
    for (const char *bad : {"", "A", "12", "A0", "1A", "A1B", "AAAAA1", "Ж1"})
        EXPECT_FALSE(parseCellReference(QString::fromUtf8(bad), row, column)) << bad;
}

} // namespace
