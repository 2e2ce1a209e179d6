#pragma once
// The thirteen tables of a schedule document: eight catalogues, the schedule, its serial numbers,
// the verification records of its units, the settings row and the second cursor over the
// instruments.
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
    // A file a folder may lack (the verification records, which came later): it is written only
    // once it holds a row or is there already, so a folder without it stays as it was.
    bool optional = false;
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
    Table tVerifications{QStringLiteral("tVerifications")};
    Table tSetup{QStringLiteral("tSetup")};
    // The one row of tSetup holds year and client: made or changed, never left half made.
    void setFolderSettings(int year, const QString &client);

    // The eleven stored tables in their fixed reading order: the ten of every folder, then the
    // optional verification records.
    const std::vector<StoredTable> &storedTables() const { return stored_; }
    // The tables of the schedule itself (rows, serial numbers, verification records), as opposed
    // to the catalogues a new folder copies.
    bool isScheduleData(const Table *table) const
    {
        return table == &tSchedule || table == &tVendorNumbers || table == &tVerifications;
    }
    // Every table, for lookups by component name.
    std::vector<Table *> allTables();
    Table *tableByName(QStringView name);

    // The seven key fields of a schedule row, in the order every key list names them.
    static const QStringList &scheduleKeyFields();
    // The eight key fields of a unit (a serial number under its schedule row): the row's seven
    // and vendor_number.
    static const QStringList &unitKeyFields();

private:
    void defineCatalogues();
    void defineSchedule();
    void defineVendorNumbers();
    void defineVerifications();
    std::vector<StoredTable> stored_;
};

} // namespace tabulon
