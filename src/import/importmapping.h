#pragma once
// Where a client's list keeps what a schedule needs: the header row found among the title lines
// above it, and which column goes to which schedule field. The program proposes a mapping from
// the column titles; the user may change it, and a list of the same shape (the same titles) gets
// the mapping chosen last time, kept as a string under the list's shape key.
#include "sheet/sheet.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tabulon::import {

// What a column of the list may fill.
enum class ImportField : quint8 {
    None,
    InstrumentName,
    InstrumentModel,
    SerialNumber,
    Count,
    Department,
    Month,
    LastDate,
    KindOfWork,
    Notes,
    // The schedule's own columns, as its grid and its export name them: a list this program
    // exported comes back whole.
    CountDefective,
    PrecisionClass,
    LowRange,
    HighRange,
    SiCategory,
    ServicePlace,
    MaintenanceType,
};

// Every field a column may fill, in the order the user reads them.
const std::vector<ImportField> &importFields();

// "serial" for SerialNumber: the names a kept mapping is written with.
QString importFieldName(ImportField field);
std::optional<ImportField> importFieldFromName(QStringView name);
// «Заводской номер»: what the user reads.
QString importFieldCaption(ImportField field);

struct ListHeader
{
    // The header's first row, or -1 when no row within the first lines looks like one.
    int row = -1;
    // 1, or 2 when the titles stand in two rows (a merged group title above its parts).
    int rowCount = 0;
    // Each column's title as the user reads it: the group and the part joined by " / ".
    QStringList titles;

    bool found() const { return row >= 0; }
    int firstDataRow() const { return row + rowCount; }
};

// The first row among the first lines of the sheet that has at least two known titles.
ListHeader findHeader(const sheet::Sheet &sheet);
// The header standing in that row (from 0), as the user says it does: one row, or two when the
// row below adds titles; not found for a row outside the sheet.
ListHeader headerAt(const sheet::Sheet &sheet, int row);

// The field each column goes to, by column (missing columns go nowhere).
class ImportMapping
{
public:
    ImportField field(int column) const;
    void set(int column, ImportField field);
    // The column that fills field, or -1.
    int column(ImportField field) const;
    int columnCount() const { return int(fields_.size()); }
    bool operator==(const ImportMapping &) const = default;

private:
    std::vector<ImportField> fields_;
};

// Each known title to its field; a field goes to the first column that names it.
ImportMapping proposeMapping(const ListHeader &header);

// The titles reduced as they are compared: two lists with the same key have the same columns.
QString shapeKey(const ListHeader &header);

// "0=name;1=model;3=serial"; the reverse gives nothing for a string it does not know.
QString mappingToString(const ImportMapping &mapping);
std::optional<ImportMapping> mappingFromString(QStringView text);

} // namespace tabulon::import
