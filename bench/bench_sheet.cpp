// Reading a client's instrument list of 10,000 rows: as .xlsx (shared strings, a date format, a
// zero-padded serial number format), as .ods and as a Windows-1251 .csv. The files are made once
// per run with the ZIP writer; each iteration opens the file and reads its sheet, as the import will.
#include "memtable/cp1251.h"
#include "sheet/sheetfile.h"
#include "sheet/zipwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Every file holds these data rows plus one header row, so a correct read has kRows + 1 rows,
// which readList checks.
constexpr int kRows = 10000;

// One instrument as each format needs it: serial and date as the text a user sees, serialNumber
// and error as the numbers a cell stores.
struct Row
{
    QString name, type, serial, date;
    int serialNumber;
    double error;
};

// Depends only on i, so all three files carry the same list. For i = 0 the serial is 100000, shown
// as "0100000"; for the last row, i = 9999, it is 169993, shown as "0169993". The padded text is
// therefore always seven characters long. The error cycles through 0.5, 1, 1.5 and 2.
Row rowAt(int i)
{
    static const char *names[] = {"Манометр показывающий", "Термометр лабораторный", "Весы электронные", "Гиря 1 кг",
                                  "Штангенциркуль ШЦ-I", "Мультиметр цифровой"};
    Row r;
    r.name = QString::fromUtf8(names[i % 6]);
    r.type = QStringLiteral("МП-%1").arg(100 + i % 37);
    r.serialNumber = 100000 + i * 7;
    r.serial = QStringLiteral("%1").arg(r.serialNumber, 7, 10, QChar(u'0'));
    r.date = QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("dd.MM.yyyy"));
    r.error = 0.5 * (1 + i % 4);
    return r;
}

// Escapes text before it goes inside an XML element, so names with markup characters still give
// well-formed XML.
QByteArray escaped(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

// Builds a minimal .xlsx package in memory. Text cells are written only as indexes into the
// shared-strings part. The serial-number and date cells are plain numbers whose shown form comes
// from the styles.
QByteArray makeXlsx()
{
    QByteArray strings = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    QHash<QString, int> index;
    // Gives each distinct string one index, in order of first use, and appends it to the
    // shared-strings part only that first time. Repeated names and types therefore cost only their
    // index in the sheet.
    auto shared = [&](const QString &s) {
        auto it = index.find(s);
        if (it == index.end()) {
            it = index.insert(s, int(index.size()));
            strings += "<si><t>" + escaped(s) + "</t></si>";
        }
        return QByteArray::number(*it);
    };
    QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    sheet += R"(<row r="1"><c r="A1" t="s"><v>)" + shared(QStringLiteral("Наименование")) + R"(</v></c><c r="B1" t="s"><v>)"
             + shared(QStringLiteral("Тип")) + R"(</v></c><c r="C1" t="s"><v>)" + shared(QStringLiteral("Зав. №"))
             + R"(</v></c><c r="D1" t="s"><v>)" + shared(QStringLiteral("Дата поверки")) + R"(</v></c><c r="E1" t="s"><v>)"
             + shared(QStringLiteral("Погрешность")) + "</v></c></row>";
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        const QByteArray n = QByteArray::number(i + 2);
        // Spreadsheet dates are day counts from 1899-12-30. Row 0's date, 01.01.2024, becomes
        // 45292.
        const double serial = QDate(1899, 12, 30).daysTo(QDate::fromString(r.date, QStringLiteral("dd.MM.yyyy")));
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + shared(r.name) + "</v></c><c r=\"B" + n
                 + "\" t=\"s\"><v>" + shared(r.type) + "</v></c><c r=\"C" + n + "\" s=\"1\"><v>"
                 + QByteArray::number(r.serialNumber) + "</v></c><c r=\"D" + n + "\" s=\"2\"><v>" + QByteArray::number(serial)
                 + "</v></c><c r=\"E" + n + "\"><v>" + QByteArray::number(r.error) + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    strings += "</sst>";
    tabulon::sheet::ZipWriter zip;
    zip.add(QStringLiteral("_rels/.rels"),
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    zip.add(QStringLiteral("xl/workbook.xml"),
            R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Приборы" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"),
            R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    // The sheet's s="1" and s="2" index this cellXfs list. Style 1 pads the serial number to seven
    // digits, and style 2 takes format 14 for the date column.
    zip.add(QStringLiteral("xl/styles.xml"),
            R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="0000000"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/></cellXfs></styleSheet>)");
    zip.add(QStringLiteral("xl/sharedStrings.xml"), strings);
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    return zip.finish();
}

// Builds an .ods with content.xml only. Numeric cells carry both the stored value and the shown
// text, and that text uses a decimal comma.
QByteArray makeOds()
{
    auto text = [](const QString &s) -> QByteArray {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + escaped(s) + "</text:p></table:table-cell>";
    };
    QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="Приборы">)";
    content += "<table:table-row>" + text(QStringLiteral("Наименование")) + text(QStringLiteral("Тип")) + text(QStringLiteral("Зав. №"))
               + text(QStringLiteral("Дата поверки")) + text(QStringLiteral("Погрешность")) + "</table:table-row>";
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        const QDate d = QDate::fromString(r.date, QStringLiteral("dd.MM.yyyy"));
        // Each data row ends with 1019 repeated empty cells, so it is 5 + 1019 = 1024 cells wide
        // like the trailing rows. The reader must not count these empty cells as data.
        content += "<table:table-row>" + text(r.name) + text(r.type) + "<table:table-cell office:value-type=\"float\" office:value=\""
                   + QByteArray::number(r.serialNumber) + "\"><text:p>" + r.serial.toUtf8()
                   + "</text:p></table:table-cell><table:table-cell office:value-type=\"date\" office:date-value=\""
                   + d.toString(Qt::ISODate).toUtf8() + "\"><text:p>" + r.date.toUtf8()
                   + "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\""
                   + QByteArray::number(r.error) + "\"><text:p>" + QByteArray::number(r.error).replace('.', ',')
                   + "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"1019\"/></table:table-row>";
    }
    // Pads the table to 10,001 + 1,038,575 = 1,048,576 rows. readList still expects exactly kRows
    // + 1 rows, so trailing repeated empty rows must be dropped when read.
    content += "<table:table-row table:number-rows-repeated=\"1038575\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>";
    content += "</table:table></office:spreadsheet></office:body></office:document-content>";
    tabulon::sheet::ZipWriter zip;
    // ODF puts the mimetype entry uncompressed, so a reader can identify the package from its raw
    // bytes.
    zip.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", tabulon::sheet::ZipWriter::Method::Stored);
    zip.add(QStringLiteral("content.xml"), content);
    return zip.finish();
}

// A semicolon-separated list with CRLF line ends and decimal commas. The serial number and date go
// in as their shown text, and the whole text is encoded to Windows-1251 bytes.
QByteArray makeCsv()
{
    QString text = QStringLiteral("Наименование;Тип;Зав. №;Дата поверки;Погрешность\r\n");
    for (int i = 0; i < kRows; ++i) {
        const Row r = rowAt(i);
        text += r.name + u';' + r.type + u';' + r.serial + u';' + r.date + u';' + QString::number(r.error).replace(u'.', u',') + QStringLiteral("\r\n");
    }
    QByteArray bytes;
    memtable::cp1251::encode(text, bytes);
    return bytes;
}

// The three files, made in one temporary directory that lives as long as this object.
struct Files
{
    QTemporaryDir dir;
    QString xlsx, ods, csv;

    Files()
    {
        auto write = [&](const char *name, const QByteArray &bytes) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path;
        };
        xlsx = write("list.xlsx", makeXlsx());
        ods = write("list.ods", makeOds());
        csv = write("list.csv", makeCsv());
    }
};

// The files are built on the first call only. Each benchmark calls this before its timed loop, so
// building them is never measured.
const Files &files()
{
    static const Files f;
    return f;
}

// Each iteration reads the workbook and its first sheet from disk afresh, so the timing covers
// both opening the file and parsing it.
void readList(benchmark::State &state, const QString &path)
{
    for (auto _ : state) {
        tabulon::sheet::SheetFile file = tabulon::sheet::readWorkbook(path);
        auto sheet = file.ok() ? file.readSheet(0) : std::nullopt;
        // A read that yields the wrong row count, or a last serial number whose shown text is not
        // seven characters, is reported rather than timed. For .xlsx this means the "0000000"
        // format must have been applied to 169993. The reader's own error is reported if it gave
        // one.
        if (!sheet || sheet->rowCount() != kRows + 1 || sheet->cell(kRows, 2).shown.size() != 7) {
            state.SkipWithError(qPrintable(file.error().isEmpty() ? QStringLiteral("the list read wrong") : file.error()));
            return;
        }
        benchmark::DoNotOptimize(sheet->cellCount());
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    // kIsRate divides the rows read across all iterations by the elapsed time, which gives rows
    // per second.
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadSheetXlsx(benchmark::State &state)
{
    readList(state, files().xlsx);
}
BENCHMARK(BM_ReadSheetXlsx)->Unit(benchmark::kMillisecond);

void BM_ReadSheetOds(benchmark::State &state)
{
    readList(state, files().ods);
}
BENCHMARK(BM_ReadSheetOds)->Unit(benchmark::kMillisecond);

void BM_ReadSheetCsv(benchmark::State &state)
{
    readList(state, files().csv);
}
BENCHMARK(BM_ReadSheetCsv)->Unit(benchmark::kMillisecond);

} // namespace
