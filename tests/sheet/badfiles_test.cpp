// Files that must not be read: each ends in one Russian message naming the file and the problem,
// without expanding what the file only claims (a million columns, a gigabyte of XML). The test's
// time limit is what holds these quick; the bench measures speed.
#include "sheetfixture.h"

#include "sheet/zipreader.h"

using namespace tabulon::sheet;
using sheettest::odsWith;
using sheettest::xlsxWith;
using sheettest::zipOf;

namespace {

// Builds one ODS string cell with the text inserted as given. Callers add repeat attributes by
// replacing its opening tag.
QByteArray cell(const char *text)
{
    return QByteArray(R"(<table:table-cell office:value-type="string"><text:p>)") + text + "</text:p></table:table-cell>";
}

// Builds ten entity levels: a0 is "ha" and each later level is ten references to the one before.
// a9 therefore stands for 10^9 copies, two billion bytes, and the sheet name uses it.
QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE workbook [<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        dtd += QByteArray("<!ENTITY a") + QByteArray::number(i) + " \"" + QByteArray("&a").append(QByteArray::number(i - 1)).append(';').repeated(10) + "\">";
    dtd += "]>";
    return "<?xml version=\"1.0\"?>" + dtd
           + R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="&a9;" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// Returns 512 bytes: eight fixed leading bytes followed by 504 zeros. The same bytes serve two
// cases below, whose messages differ with the file's extension.
QByteArray oleHeader()
{
    QByteArray b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    b += QByteArray(504, '\0');
    return b;
}

struct BadFile
{
    // Also the instantiated test's name.
    const char *what;
    const char *name;
    std::function<QByteArray()> bytes;
    // A part of the text the error must contain.
    const char *message;
    // When true the workbook opens and only reading sheet 0 fails; otherwise opening itself fails.
    bool atSheet = false; // the file opens; reading its sheet fails
};

class BadFiles : public testing::TestWithParam<BadFile>
{
};

TEST_P(BadFiles, EndInAMessageNamingTheFile)
{
    const BadFile &c = GetParam();
    sheettest::TempFiles dir;
    // The file is written under the case's name, since the error must begin with that name.
    const QString path = dir.write(QString::fromUtf8(c.name), c.bytes());
    SheetFile file = readWorkbook(path);
    if (c.atSheet) {
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        EXPECT_FALSE(file.readSheet(0));
    } else {
        EXPECT_FALSE(file.ok());
    }
    const QString error = file.error();
    // The error begins with the file's name alone, in «» quotes, followed by a colon.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Файл «%1»: ").arg(QString::fromUtf8(c.name)))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
}

// Worked limits: 20000 semicolons make 20001 fields; 1000000 rows of 10 repeated columns claim 10
// million cells against 5 million. XFE is one column past 16384 and row 1048577 is one past the
// row limit. The cut-short case keeps only the first 300 bytes of the archive.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    testing::Values(
        BadFile{"encrypted_xlsx", "клиент.xlsx", oleHeader, "зашифрован паролем"},
        BadFile{"old_xls", "клиент.xls", oleHeader, "старого формата Excel"},
        BadFile{"xlsx_not_a_zip", "клиент.xlsx", [] { return QByteArray("Наименование;Тип\n"); }, "не архив ZIP"},
        BadFile{"xlsx_cut_short", "клиент.xlsx",
                [] { return xlsxWith("<row><c><v>1</v></c></row>").left(300); }, "повреждён"},
        BadFile{"zip_without_workbook", "клиент.xlsx",
                [] { return zipOf({{QStringLiteral("readme.txt"), "hello"}}); }, "это не файл Excel"},
        BadFile{"entity_expansion", "клиент.xlsx", [] { return xlsxWith("", billionLaughs()); }, "DTD"},
        BadFile{"broken_xml", "клиент.xlsx", [] { return xlsxWith("<row><c><v>1</v></row>"); }, "ошибка XML в строке", true},
        BadFile{"not_a_number", "клиент.xlsx", [] { return xlsxWith(R"(<row><c r="B2"><v>двенадцать</v></c></row>)"); },
                "ячейка B2: «двенадцать» — не число", true},
        BadFile{"missing_shared_string", "клиент.xlsx", [] { return xlsxWith(R"(<row><c r="A1" t="s"><v>7</v></c></row>)"); },
                "нет строки номер 7", true},
        BadFile{"xlsx_column_beyond_xfd", "клиент.xlsx", [] { return xlsxWith(R"(<row><c r="XFE1"><v>1</v></c></row>)"); },
                "больше 16384 столбцов", true},
        BadFile{"xlsx_row_beyond_limit", "клиент.xlsx", [] { return xlsxWith(R"(<row r="1048577"><c><v>1</v></c></row>)"); },
                "больше 1 048 576 строк", true},
        // ODS repeats: what a few bytes claim is counted before anything is stored
        BadFile{"ods_million_columns", "клиент.ods",
                [] { return odsWith("<table:table-row>" + cell("x").replace("<table:table-cell ", "<table:table-cell table:number-columns-repeated=\"1000000\" ") + "</table:table-row>"); },
                "больше 16384 столбцов"},
        BadFile{"ods_ten_million_cells", "клиент.ods",
                [] { return odsWith("<table:table-row table:number-rows-repeated=\"1000000\">" + cell("x").replace("<table:table-cell ", "<table:table-cell table:number-columns-repeated=\"10\" ") + "</table:table-row>"); },
                "больше 5 000 000 заполненных ячеек"},
        BadFile{"ods_rows_beyond_limit", "клиент.ods",
                [] { return odsWith("<table:table-row table:number-rows-repeated=\"2000000\">" + cell("x") + "</table:table-row>"); },
                "больше 1 048 576 строк"},
        BadFile{"ods_without_content", "клиент.ods",
                [] { return zipOf({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"}}); },
                "нет содержимого"},
        BadFile{"csv_unclosed_quote", "клиент.csv",
                [] { return QByteArray("Прибор;Номер\nМанометр;1\n\"Весы;2\nТермометр;3\n"); },
                "кавычка, открытая в строке 3, не закрыта"},
        BadFile{"csv_too_many_columns", "клиент.csv", [] { return QByteArray(20000, ';'); }, "больше 16384 столбцов"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(BadFiles, MissingFile)
{
    // Only the file's name appears in the message, not its directory.
    SheetFile file = readWorkbook(QStringLiteral("/nonexistent/клиент.xlsx"));
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), QStringLiteral("Файл «клиент.xlsx»: файл не найден."));
}

// What LibreOffice writes after the last row: a million empty rows of a thousand empty cells.
// Counted, never stored.
TEST(Limits, TrailingEmptiesOfAnOdsSheetAreNotExpanded)
{
    sheettest::TempFiles dir;
    // The first row is "Прибор" plus 1023 empty cells, 1024 wide, and 1048575 more rows bring the
    // total to exactly 1048576. No limit is passed, yet about a billion empty cells are claimed;
    // trimming leaves one row and one column.
    const QByteArray rows = "<table:table-column table:number-columns-repeated=\"16384\"/><table:table-row>" + cell("Прибор")
                            + "<table:table-cell table:number-columns-repeated=\"1023\"/></table:table-row>"
                              "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>";
    SheetFile file = readWorkbook(dir.write(QStringLiteral("a.ods"), odsWith(rows)));
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const auto sheet = file.readSheet(0);
    ASSERT_TRUE(sheet) << file.error().toStdString();
    EXPECT_EQ(sheet->rowCount(), 1);
    EXPECT_EQ(sheet->columnCount(), 1);
    EXPECT_EQ(sheet->cell(0, 0).shown, QStringLiteral("Прибор"));
}

// A text longer than a cell may hold is cut to Excel's limit, and the sheet says which cell.
TEST(Limits, LongTextIsCutAndSaid)
{
    // Fifty megabytes of one letter would be refused as a ZIP bomb by the workbooks: letters that
    // do not repeat so well, and the fifty megabytes for the text file.
    QByteArray text(2 << 20, 'x');
    // Uses a fixed-seed linear congruential step. quint32 wraps modulo 2^32, and the bits from 16
    // upward pick one of 26 letters, so the text is the same on every run.
    quint32 seed = 1;
    for (char &c : text) {
        seed = seed * 1103515245 + 12345;
        c = char('a' + (seed >> 16) % 26);
    }
    // The CSV gets 50 << 20 bytes of one letter and the workbooks the 2 << 20 varied letters; in
    // each file the text lands in B1.
    const std::vector<std::pair<const char *, QByteArray>> files = {
        {"a.csv", "Прибор;" + QByteArray(50 << 20, 'x') + "\n"},
        {"a.xlsx", xlsxWith("<row><c r=\"B1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c></row>")},
        {"a.ods", odsWith("<table:table-row>" + cell("Прибор") + cell(text.constData()) + "</table:table-row>")},
    };
    sheettest::TempFiles dir;
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        SheetFile file = readWorkbook(dir.write(QString::fromUtf8(name), bytes));
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        const auto sheet = file.readSheet(0);
        ASSERT_TRUE(sheet) << file.error().toStdString();
        // The text is cut to 32767 characters, whatever its length in the file.
        EXPECT_EQ(sheet->cell(0, 1).shown.size(), 32767);
        // Exactly one warning, naming the cell.
        ASSERT_EQ(sheet->warnings.size(), 1);
        EXPECT_TRUE(sheet->warnings[0].startsWith(QStringLiteral("Ячейка B1: текст"))) << sheet->warnings[0].toStdString();
    }
}

// The name of a file does not decide its format: what it holds does.
TEST(Limits, FormatByContentNotByName)
{
    const QByteArray odsRows = "<table:table-row>" + cell("Прибор") + "</table:table-row>";
    QByteArray withoutMimetype = odsWith(odsRows);
    {
        // The same content.xml, without the mimetype entry some writers leave out.
        tabulon::sheet::ZipReader zip;
        ASSERT_TRUE(zip.open(withoutMimetype));
        // Reads content.xml back out of the ODS archive and builds a new archive holding that
        // entry alone.
        withoutMimetype = zipOf({{QStringLiteral("content.xml"), *zip.read(QStringLiteral("content.xml"))}});
    }
    // In the first and third files the extension names the other format; the CSV text is given a
    // .txt name.
    const std::vector<std::tuple<const char *, QByteArray, SheetFile::Format>> files = {
        {"на самом деле ods.xlsx", odsWith(odsRows), SheetFile::Format::Ods},
        {"без mimetype.xlsx", withoutMimetype, SheetFile::Format::Ods},
        {"на самом деле xlsx.ods", xlsxWith(R"(<row><c r="A1" t="inlineStr"><is><t>Прибор</t></is></c></row>)"), SheetFile::Format::Xlsx},
        {"список.txt", "Прибор;Номер\n", SheetFile::Format::Csv},
    };
    sheettest::TempFiles dir;
    for (const auto &[name, bytes, format] : files) {
        SCOPED_TRACE(name);
        SheetFile file = readWorkbook(dir.write(QString::fromUtf8(name), bytes));
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        EXPECT_EQ(file.format(), format);
        const auto sheet = file.readSheet(0);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->cell(0, 0).shown, QStringLiteral("Прибор"));
    }
    // Writing the same name again replaces the file. A CSV's single sheet takes the file name
    // without its extension.
    SheetFile csv = readWorkbook(dir.write(QStringLiteral("список.txt"), "Прибор;Номер\n"));
    EXPECT_EQ(csv.sheetNames(), QStringList{QStringLiteral("список")});
}

} // namespace
