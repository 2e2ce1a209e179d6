/*
 * Helpers shared by the sheet tests. fixture() builds paths into the folder named by the
 * TABULON_SHEET_FIXTURES macro. TempFiles writes byte arrays into its own temporary folder and
 * returns paths for readWorkbook. zipOf packs ordered name/bytes pairs into an archive, and
 * xlsxWith and odsWith build on it to wrap XML a test supplies in the smallest workbook around it.
 * A path from TempFiles is only usable while its TempFiles object lives, because QTemporaryDir
 * removes its folder when destroyed.
 */
#pragma once
// What the sheet tests share: the fixture folder, files written into a temporary folder, a
// workbook made of parts for the cases LibreOffice would never write.
#include "sheet/sheetfile.h"
#include "sheet/zipwriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sheettest {

// TABULON_SHEET_FIXTURES must expand to a string literal, because it is joined to "/" at compile
// time.
inline QString fixture(const char *name)
{
    return QStringLiteral(TABULON_SHEET_FIXTURES "/") + QString::fromUtf8(name);
}

class TempFiles
{
public:
    // A failed open is only a nonfatal expectation, so the path is still returned. WriteOnly
    // truncates, so writing the same name again replaces the file. The QFile closes at the end of
    // scope, so the bytes are on disk before the caller reads them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

private:
    // Owns the folder, which is removed together with everything written into it when the
    // TempFiles is destroyed.
    QTemporaryDir dir_;
};

using Parts = std::vector<std::pair<QString, QByteArray>>;

// The fixed timestamp keeps entry times the same on every run. Parts are added in the order given.
// "mimetype" is stored uncompressed, as OpenDocument packages require, and every other part is
// deflated.
inline QByteArray zipOf(const Parts &parts)
{
    tabulon::sheet::ZipWriter zip(QDateTime(QDate(2025, 1, 1), QTime(12, 0)));
    for (const auto &[name, data] : parts)
        zip.add(name, data, name == u"mimetype" ? tabulon::sheet::ZipWriter::Method::Stored
                                                : tabulon::sheet::ZipWriter::Method::Deflated);
    return zip.finish();
}

// The least an .xlsx needs: one sheet of the given sheetData, perhaps the workbook's own part.
inline QByteArray xlsxWith(const QByteArray &sheetData, const QByteArray &workbook = {})
{
    // The main and relationships namespaces. The r prefix lets the sheet element's r:id refer to
    // rId1 in workbook.xml.rels.
    const QByteArray ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    // The chain is _rels/.rels to xl/workbook.xml, then its rels rId1 to worksheets/sheet1.xml. A
    // custom workbook part must keep r:id="rId1" to reach the sheet.
    return zipOf({
        {QStringLiteral("[Content_Types].xml"), R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {QStringLiteral("_rels/.rels"),
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {QStringLiteral("xl/workbook.xml"),
         workbook.isEmpty() ? "<?xml version=\"1.0\"?><workbook " + ns + "><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" : workbook},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
    });
}

// An .ods whose one sheet holds the given rows (table:table-row elements).
inline QByteArray odsWith(const QByteArray &rows)
{
    // "mimetype" comes first, and the one table takes the given rows exactly as passed.
    return zipOf({
        {QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("content.xml"),
         R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="Лист1">)"
             + rows + "</table:table></office:spreadsheet></office:body></office:document-content>"},
    });
}

} // namespace sheettest
