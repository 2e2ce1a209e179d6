#pragma once
// What SheetFile asks of the reader of one file format.
#include "sheet.h"
#include "sheetlimits.h"

#include <QStringList>

#include <optional>

class QXmlStreamReader;

namespace tabulon::sheet {

class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;
    // Reads what the file says about itself (the names of its sheets). Errors in Russian, without
    // the name of the file: the caller puts that in front.
    virtual bool open(QString &error) = 0;
    virtual QStringList sheetNames() const = 0;
    virtual std::optional<Sheet> readSheet(int index, QString &error) = 0;
};

// The parts of a workbook are XML: a declared entity could make a few bytes a gigabyte, so a part
// with a DTD is refused before anything in it is read.
bool refuseDtd(QXmlStreamReader &xml, const QString &part, QString &error);
// Why the XML of a part could not be read, in Russian.
QString xmlProblem(const QXmlStreamReader &xml, const QString &part);
// A text longer than a cell may hold, cut to it; says so in warning.
void capCellText(QString &text, const SheetLimits &limits, int row, int column, QStringList &warnings);
QString tooManyCells(const SheetLimits &limits);
QString tooManyColumns(const SheetLimits &limits);
QString tooManyRows(const SheetLimits &limits);

} // namespace tabulon::sheet
