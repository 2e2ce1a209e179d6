#pragma once
// An OpenDocument spreadsheet (.ods): content.xml holds every sheet. Cells carry their value in
// attributes (office:value-type and office:value, office:date-value, ...) and the text shown in
// their paragraphs. Rows and cells repeat by count: the empty ones at the end of a sheet (a
// million rows, a thousand columns) are only counted, never stored.
#include "workbookreader.h"
#include "zipreader.h"

namespace tabulon::sheet {

class OdsReader : public WorkbookReader
{
public:
    OdsReader(QByteArray archive, const SheetLimits &limits);

    bool open(QString &error) override;
    QStringList sheetNames() const override;
    std::optional<Sheet> readSheet(int index, QString &error) override;

private:
    bool readTable(QXmlStreamReader &xml, Sheet &sheet, QString &error);
    bool readRow(QXmlStreamReader &xml, Sheet &sheet, qint64 &row, QString &error);

    QByteArray archive_;
    SheetLimits limits_;
    std::vector<Sheet> sheets_;
    qint64 cells_ = 0; // in all sheets: the limit holds for the file
};

} // namespace tabulon::sheet
