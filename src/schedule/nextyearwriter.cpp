/*
 * Writes next year's schedule folder from a NextYearPlan. The target is checked like any new
 * folder, and the rows are copied inside writeScheduleFolder's fill callback. Each planned row
 * copies its first source row, taking the plan's month, year, last date, counts and notes. Serial
 * numbers and records are copied with their new month. The plan holds RowIds that are read back
 * from source, so it must have been made from these same tables.
 */
#include "nextyearwriter.h"

#include "data/desktop.h"
#include "data/document.h"
#include "data/filesystem.h"
#include "memtable/rowstore.h"
#include "nextyearplan.h"
#include "schedulefolderwriter.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

using memtable::Field;
using memtable::RowId;
using memtable::Table;

namespace {

// Inserts a row into to with the stored values of row id of from (the tables have one definition);
// change sets what the new row takes differently.
void copyRow(Table &from, RowId id, Table &to, const std::function<void(Table &)> &change = {})
{
    // If anything throws after the insert, the new row is cancelled and the exception passes on,
    // so the target is left with no half-filled row.
    to.insertFromFile();
    try {
        // Stored fields are copied by index, which relies on both tables sharing one field order.
        // change runs afterwards, so its values override the copied ones.
        for (int i = 0; i < from.fieldCount(); ++i)
            if (from.field(i).isStored())
                to.field(i).setValue(from.valueOf(id, from.field(i)));
        if (change)
            change(to);
        to.post();
    } catch (...) {
        to.cancel();
        throw;
    }
}

} // namespace

QString nextYearTargetProblem(const QString &target, const QString &loadedFolder, bool lockTaken)
{
    return newFolderProblem(target, loadedFolder, QStringLiteral("График на следующий год"), lockTaken);
}

bool writeNextYear(TableSet &source, const NextYearPlan &plan, const QString &target, Desktop &desktop, FileSystem *fs)
{
    return writeScheduleFolder(source, plan.toYear, plan.client, target, desktop, fs, [&](TableSet &t) {
        Table &s = source.tSchedule;
        for (const PlannedRow &r : plan.rows)
            copyRow(s, r.sources.front(), t.tSchedule, [&r](Table &to) {
                to.fieldByName(u"schedule_month").setAsInteger(r.month);
                to.fieldByName(u"schedule_year").setAsInteger(r.year);
                to.fieldByName(u"verification_last_date").setAsDate(r.lastDate);
                to.fieldByName(u"count_perfect").setAsInteger(r.countPerfect);
                to.fieldByName(u"count_defective").setValue(r.countDefective);
                to.fieldByName(u"notes").setAsString(r.notes);
            });
        // Dropped serial numbers and records are absent from these lists, so they are never
        // written.
        for (const PlannedSerial &p : plan.serials)
            copyRow(source.tVendorNumbers, p.source, t.tVendorNumbers,
                    [&p](Table &to) { to.fieldByName(u"schedule_month").setAsInteger(p.month); });
        // The certificates are the units' history: they go with them.
        for (const PlannedRecord &p : plan.records)
            copyRow(source.tVerifications, p.source, t.tVerifications,
                    [&p](Table &to) { to.fieldByName(u"schedule_month").setAsInteger(p.month); });
    });
}

} // namespace tabulon
