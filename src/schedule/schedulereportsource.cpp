/*
 * Builds what the schedule's report templates read. The schedule is registered as "Data", then
 * every table under its own name, then "Measure", "VendorNumbers" and "Verifications". On the
 * report cursors the schedule is linked under the measurement kinds. The "Due" and "DueWindow"
 * sets read one DueWindow.
 */
#include "schedulereportsource.h"

#include "data/machine.h"
#include "data/tablecaptions.h"
#include "data/tableset.h"

namespace tabulon {

ScheduleReportSource::ScheduleReportSource(TableSet &tables, const DueWindow *window)
{
    addTable(QStringLiteral("Data"), &tables.tSchedule, tableCaption(tables.tSchedule.name()));
    // This registers the schedule a second time, under its own name, which the link below looks
    // up.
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
    // With no window given, the source makes its own from the machine's today and keeps it in
    // ownWindow_.
    if (!window) {
        ownWindow_ = std::make_unique<DueWindow>(Machine::native());
        window = ownWindow_.get();
    }
    // Both due data sets take the window by reference. ownWindow_ is declared before them, so it
    // is destroyed after them.
    dueRows_ = std::make_unique<DueRowsDataSet>(tables, *window);
    dueWindow_ = std::make_unique<DueWindowDataSet>(*window);
    addDataSet(QStringLiteral("Due"), dueRows_.get());
    addDataSet(QStringLiteral("DueWindow"), dueWindow_.get());
}

ScheduleReportSource::~ScheduleReportSource() = default;

} // namespace tabulon
