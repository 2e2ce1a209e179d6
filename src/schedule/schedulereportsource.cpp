#include "schedulereportsource.h"

#include "data/tablecaptions.h"
#include "data/tableset.h"

namespace tabulon {

ScheduleReportSource::ScheduleReportSource(TableSet &tables)
{
    addTable(QStringLiteral("Data"), &tables.tSchedule, tableCaption(tables.tSchedule.name()));
    for (memtable::Table *t : tables.allTables())
        addTable(t->name(), t, tableCaption(t->name()));
    addTable(QStringLiteral("Measure"), &tables.tMeasureTypes, tableCaption(tables.tMeasureTypes.name()));
    addTable(QStringLiteral("VendorNumbers"), &tables.tVendorNumbers, tableCaption(tables.tVendorNumbers.name()));
    // Every verification record of a serial number, newest first: a list under VendorNumbers.
    addTable(QStringLiteral("Verifications"), &tables.tVerifications, tableCaption(tables.tVerifications.name()));
    // The reports' own link: the table's cursor (the grid's) keeps the master it has.
    static_cast<report::TableDataSet *>(dataSet(u"tSchedule"))
        ->cursor()
        .setMaster(&static_cast<report::TableDataSet *>(dataSet(u"tMeasureTypes"))->cursor(),
                   {QStringLiteral("measure_type_id")}, {QStringLiteral("mt_id")});
}

} // namespace tabulon
