#pragma once
// The twelve tables of a schedule document: eight catalogues, the schedule, its serial numbers,
// the settings row and the second cursor over the instruments.
#include "memtable/table.h"

#include <QString>
#include <vector>

namespace tabulon {

using memtable::Table;

// A stored table and the file it lives in, in the order a folder is read.
struct StoredTable
{
    QString fileName;
    Table *table;
};

class TableSet
{
public:
    TableSet();
    TableSet(const TableSet &) = delete;
    TableSet &operator=(const TableSet &) = delete;

    Table tMeasureTypes{QStringLiteral("tMeasureTypes")};
    Table tInstrumentCategories{QStringLiteral("tInstrumentCategories")};
    Table tInstruments{QStringLiteral("tInstruments")};
    Table tInstLookup{QStringLiteral("tInstLookup")};
    Table tMaintenanceTypes{QStringLiteral("tMaintenanceTypes")};
    Table tServicePlaces{QStringLiteral("tServicePlaces")};
    Table tSICategories{QStringLiteral("tSICategories")};
    Table tClientsBranchs{QStringLiteral("tClientsBranchs")};
    Table tServices{QStringLiteral("tServices")};
    Table tSchedule{QStringLiteral("tSchedule")};
    Table tVendorNumbers{QStringLiteral("tVendorNumbers")};
    Table tSetup{QStringLiteral("tSetup")};
    // The one row of tSetup holds year and client: made or changed, never left half made.
    void setFolderSettings(int year, const QString &client);

    // The ten stored tables in their fixed reading order.
    const std::vector<StoredTable> &storedTables() const { return stored_; }
    // Every table, for lookups by component name.
    std::vector<Table *> allTables();
    Table *tableByName(QStringView name);

    // The seven key fields of a schedule row, in the order every key list names them.
    static const QStringList &scheduleKeyFields();

private:
    void defineCatalogues();
    void defineSchedule();
    void defineVendorNumbers();
    std::vector<StoredTable> stored_;
};

} // namespace tabulon
