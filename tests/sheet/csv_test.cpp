// Text tables: the separator found, quotes, encodings, and which fields become numbers and dates.
#include "sheetfixture.h"

#include "memtable/cp1251.h"
#include "sheet/csvreader.h"

#include <QStringEncoder>

using namespace tabulon::sheet;
using Kind = SheetCell::Kind;

namespace {

// Turns a sheet into rows of shown texts. Each row is only as long as rowLength(r) reports, so a
// row with nothing in it compares equal to an empty QStringList, and whole tables can be written
// as nested literals.
std::vector<QStringList> rowsOf(const Sheet &sheet)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < sheet.rowLength(r); ++c)
            row << sheet.cell(r, c).shown;
        rows.push_back(row);
    }
    return rows;
}

// One splitting case: a name that becomes the test's name, raw text given to the reader as bytes,
// the separator the reader must choose, and the rows it must produce.
struct Split
{
    const char *what;
    const char *text;
    char separator;
    std::vector<QStringList> rows;
};

class CsvSplit : public testing::TestWithParam<Split>
{
};

// The reader is used in this order: open() first, then separator() and readSheet(0). The test
// stops at a failed open or at a null sheet, so the comparisons only run on a real result.
TEST_P(CsvSplit, FieldsAsWritten)
{
    const Split &c = GetParam();
    // The literal's bytes are UTF-8, as the Cyrillic cases show, so the same reader must pick both
    // the encoding and the separator from the bytes alone.
    CsvReader reader(QByteArray(c.text), QStringLiteral("t"), {});
    QString error;
    ASSERT_TRUE(reader.open(error)) << error.toStdString();
    EXPECT_EQ(reader.separator(), QChar(c.separator));
    const auto sheet = reader.readSheet(0, error);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(rowsOf(*sheet), c.rows);
}

// Each case is named by its what field, which gtest requires to contain only letters, digits and
// underscores. In the tabs case every line has two tabs and one ';', and the ';' stays inside
// fields.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvSplit,
    testing::Values(
        Split{"semicolons", "a;b;c\r\n1;2;3\r\n", ';', {{"a", "b", "c"}, {"1", "2", "3"}}},
        // a decimal comma in every row does not make ',' the separator
        Split{"semicolons_with_decimal_commas", "Прибор;Погрешность\nМанометр;1,5\nВесы;0,1\n", ';',
              {{"Прибор", "Погрешность"}, {"Манометр", "1,5"}, {"Весы", "0,1"}}},
        Split{"commas_with_quoted_commas", "Прибор,Погрешность\nМанометр,\"1,5\"\nВесы,\"0,1\"\n", ',',
              {{"Прибор", "Погрешность"}, {"Манометр", "1,5"}, {"Весы", "0,1"}}},
        Split{"tabs", "a\tb;c\td\n1\t2;3\t4\n", '\t', {{"a", "b;c", "d"}, {"1", "2;3", "4"}}},
        Split{"one_column", "Манометр\nВесы\n", ';', {{"Манометр"}, {"Весы"}}},
        // quotes: doubled inside, line breaks and separators inside, a stray one left as written
        Split{"quotes", "\"Весы \"\"Масса\"\"\";\"две\nстроки\";12\" дюймов\n;;\nx\n", ';',
              {{"Весы \"Масса\"", "две\nстроки", "12\" дюймов"}, {}, {"x"}}},
        Split{"empty_row_in_middle", "a;b\n\nc;d", ';', {{"a", "b"}, {}, {"c", "d"}}},
        Split{"cr_only_lines", "a;b\rc;d\r", ';', {{"a", "b"}, {"c", "d"}}}),
    [](const auto &info) { return std::string(info.param.what); });

// One two-line table is written in five byte forms, and each form must read back to the same
// cells. The encode call must return -1 before its bytes are used.
TEST(CsvEncodings, TheSameTableInEveryEncodingTheProgramReads)
{
    const QString text = QStringLiteral("Наименование;Зав. №\r\nМанометр «Точмаш»;0245157\r\n");
    const QByteArray utf8 = text.toUtf8();
    QByteArray cp1251;
    ASSERT_EQ(memtable::cp1251::encode(text, cp1251), -1);
    // WriteBom puts a byte order mark in front of both UTF-16 forms. The UTF-8 form with a mark
    // gets EF BB BF prepended by hand instead.
    QStringEncoder le(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QStringEncoder be(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"Windows-1251", cp1251},
        {"UTF-8", utf8},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        {"UTF-16 LE", le(text)},
        {"UTF-16 BE", be(text)},
    };
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        CsvReader reader(bytes, QStringLiteral("t"), {});
        QString error;
        ASSERT_TRUE(reader.open(error)) << error.toStdString();
        const auto sheet = reader.readSheet(0, error);
        ASSERT_TRUE(sheet);
        // The serial keeps its leading zero, because only shown text is compared and typing a
        // field never rewrites what it shows.
        EXPECT_EQ(rowsOf(*sheet), (std::vector<QStringList>{{QStringLiteral("Наименование"), QStringLiteral("Зав. №")},
                                                            {QStringLiteral("Манометр «Точмаш»"), QStringLiteral("0245157")}}));
    }
}

// The expected kind of one field. number is checked only for Number, while date and time default
// to invalid values, so every case that is not a date also asserts that no date or time was set.
struct Typed
{
    const char *text;
    Kind kind;
    double number = 0;
    QDate date = {};
    QTime time = {};
};

class CsvTyped : public testing::TestWithParam<Typed>
{
};

// typedCell is static and is called without a reader. In every case the shown text must equal the
// input exactly, whatever kind the field gets.
TEST_P(CsvTyped, NumbersAndDatesAsARussianSpreadsheetTakesThem)
{
    const Typed &c = GetParam();
    const SheetCell cell = CsvReader::typedCell(QString::fromUtf8(c.text));
    EXPECT_EQ(cell.kind, c.kind) << c.text;
    EXPECT_EQ(cell.shown, QString::fromUtf8(c.text));
    if (c.kind == Kind::Number)
        EXPECT_DOUBLE_EQ(cell.number, c.number) << c.text;
    EXPECT_EQ(cell.date, c.date) << c.text;
    EXPECT_EQ(cell.time, c.time) << c.text;
}

// Worked cases: "1 234 567,8" has groups of three after the first and gives 1234567.8, while "12
// 34" and "1234 567" stay text. Two-digit years give "1.2.25" the year 2025 and "01.02.99" the
// year 1999. "31.02.2024" names no real day, and "0245157" becomes the number 245157.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvTyped,
    testing::Values(Typed{"12", Kind::Number, 12}, Typed{"1,5", Kind::Number, 1.5}, Typed{"1.5", Kind::Number, 1.5},
                    Typed{"-0,25", Kind::Number, -0.25}, Typed{"0245157", Kind::Number, 245157},
                    Typed{"1 234 567,8", Kind::Number, 1234567.8}, Typed{"1\u00A0234", Kind::Number, 1234},
                    Typed{"15.03.2024", Kind::Date, 0, {2024, 3, 15}}, Typed{"1.2.25", Kind::Date, 0, {2025, 2, 1}},
                    Typed{"01.02.99", Kind::Date, 0, {1999, 2, 1}},
                    Typed{"15.03.2024 9:30", Kind::Date, 0, {2024, 3, 15}, {9, 30}},
                    // what looks like a number or a date and is not one stays text
                    Typed{"31.02.2024", Kind::Text}, Typed{"1,5,6", Kind::Text}, Typed{"12 34", Kind::Text},
                    Typed{"1234 567", Kind::Text}, Typed{"A-77", Kind::Text}, Typed{"МП-100", Kind::Text},
                    Typed{"2024-03-15", Kind::Text}, Typed{"1,", Kind::Text}, Typed{"-", Kind::Text},
                    Typed{"", Kind::Empty}));

} // namespace
