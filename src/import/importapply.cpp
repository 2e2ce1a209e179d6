/*
 * Adds an import plan's rows to a ScheduleDocument's schedule as one history step, all or nothing.
 * applyPlan first refuses when the schedule cannot take edits, a row is being edited, or the plan
 * is empty. It then pauses grid updates, swaps the table handlers through RulesWithoutBoxes, and
 * inserts and posts each row and its serial numbers, collecting every failure as refusal text. Any
 * refusal rolls back the whole step and restores the document's modified flag and current row;
 * otherwise result.applied is set.
 */
#include "importapply.h"

#include "data/changehistory.h"
#include "importtext.h"
#include "data/monthnames.h"
#include "schedule/scheduledocument.h"

#include <utility>

namespace tabulon::import {

namespace {

using memtable::Table;

// The rules speak to a user typing a row: a duplicate is said in a box, and Ctrl held while a
// row is inserted makes it a copy of the current one. An import is no typing: its duplicates go
// into the one list of refusals (the post is turned into an abort without a box;
// ScheduleRules::refusalText reads the error it left), and its rows start empty whatever keys are
// held.
class RulesWithoutBoxes
{
public:
    // The handlers are swapped at construction and restored in reverse order at destruction, so
    // every exit from the import scope, exceptions included, puts the document's own handlers
    // back.
    RulesWithoutBoxes(Table &schedule, Table &serials) : schedule_(schedule), serials_(serials)
    {
        // std::exchange installs the new handler and returns the old one to keep.
        savedScheduleError_ = std::exchange(schedule_.onPostError, abortOnDuplicate);
        savedSerialsError_ = std::exchange(serials_.onPostError, abortOnDuplicate);
        // Both insert handlers are cleared, so nothing runs before or after a schedule insert
        // during the import.
        savedBeforeInsert_ = std::exchange(schedule_.beforeInsert, nullptr);
        savedAfterInsert_ = std::exchange(schedule_.afterInsert, nullptr);
    }
    ~RulesWithoutBoxes()
    {
        schedule_.afterInsert = std::move(savedAfterInsert_);
        schedule_.beforeInsert = std::move(savedBeforeInsert_);
        serials_.onPostError = std::move(savedSerialsError_);
        schedule_.onPostError = std::move(savedScheduleError_);
    }
    // A copy would restore the saved handlers a second time.
    RulesWithoutBoxes(const RulesWithoutBoxes &) = delete;
    RulesWithoutBoxes &operator=(const RulesWithoutBoxes &) = delete;

private:
    using ErrorHandler = decltype(Table::onPostError);
    static void abortOnDuplicate(Table &, const memtable::DbError &error, memtable::DataAction &action)
    {
        // Only duplicate-key errors become an abort; any other error keeps the action the table
        // set.
        if (error.text().contains(QStringLiteral("Duplicate index value")))
            action = memtable::DataAction::Abort;
    }

    Table &schedule_;
    Table &serials_;
    ErrorHandler savedScheduleError_, savedSerialsError_;
    Table::Handler savedBeforeInsert_, savedAfterInsert_;
};

// An empty value is skipped, so the field keeps whatever the insert gave it.
void setText(Table &t, QStringView field, const QString &value)
{
    if (!value.isEmpty())
        t.fieldByName(field).setAsString(value);
}

} // namespace

// The three word forms are the Russian plural forms for one, a few and many rows.
QString rowCountText(int rows) { return countText(rows, u"строка", u"строки", u"строк"); }

ApplyResult applyPlan(ScheduleDocument &document, const ImportPlan &plan, const ApplyOptions &options)
{
    ApplyResult result;
    Table &schedule = document.tables().tSchedule;
    Table &serials = document.tables().tVendorNumbers;
    // These checks come before any change, so a refusal here leaves the document untouched.
    if (!schedule.isActive() || schedule.readOnly()) {
        result.refusals << QStringLiteral("График открыт только для чтения");
        return result;
    }
    // Refuses while either table is in edit, since every row below starts with an insert.
    if (schedule.isEditing() || serials.isEditing()) {
        result.refusals << QStringLiteral("Сначала сохраните или отмените строку, которую вы правите");
        return result;
    }
    if (plan.rows.empty()) {
        result.refusals << QStringLiteral("В списке нет строк для графика");
        return result;
    }

    ChangeHistory &history = document.history();
    // Saved so that a rolled-back import leaves the modified flag as it was.
    const bool wasModified = document.isModified();
    // The current row is saved so it can be returned to after a rollback.
    const memtable::RowId current = schedule.bookmark();
    {
        // While rows go in one by one, the grids hear of them once at the end.
        memtable::ControlsDisabled quiet{&schedule, &serials};
        // Declared after quiet, so it is destroyed first and the handlers are restored while
        // controls are still disabled.
        RulesWithoutBoxes noBoxes(schedule, serials);
        // Every insert in the loop belongs to this one step, which rollBackStep can undo as a
        // whole.
        ChangeHistory::StepScope step(history, QStringLiteral("Импорт из %1").arg(options.fileName),
                                      rowCountText(int(plan.rows.size())));
        for (const PlannedRow &row : plan.rows) {
            const QString where = QStringLiteral("Строка списка %1 (%2)").arg(row.lines.front() + 1).arg(monthText(row.month));
            try {
                schedule.insert();
                // The row's own id wins, and an empty one falls back to the option chosen for the
                // whole import.
                const auto either = [](const QString &mine, const QString &fallback) { return mine.isEmpty() ? fallback : mine; };
                setText(schedule, u"maintenance_type_id", either(row.maintenanceTypeId, options.maintenanceTypeId));
                setText(schedule, u"service_place_id", either(row.servicePlaceId, options.servicePlaceId));
                setText(schedule, u"si_category_id", either(row.siCategoryId, options.siCategoryId));
                setText(schedule, u"client_branch_id", row.departmentId);
                setText(schedule, u"instrument_id", row.instrumentId);
                // After the instrument, whose values the rules have just copied into the row.
                setText(schedule, u"CustomInstrumentModel", row.own.model);
                setText(schedule, u"CustomPrecisionClass", row.own.precisionClass);
                setText(schedule, u"CustomLowRange", row.own.lowRange);
                setText(schedule, u"CustomHighRange", row.own.highRange);
                // Month and count are always set; the year is set only when the options give a
                // positive one, otherwise the field keeps its inserted value.
                schedule.fieldByName(u"schedule_month").setAsInteger(row.month);
                if (options.year > 0)
                    schedule.fieldByName(u"schedule_year").setAsInteger(options.year);
                schedule.fieldByName(u"count_perfect").setAsInteger(row.count);
                // The defective count is optional, and when it is absent the field keeps its
                // inserted value.
                if (row.defective)
                    schedule.fieldByName(u"count_defective").setAsInteger(*row.defective);
                setText(schedule, u"service_id", row.kindOfWorkId);
                if (row.lastDate.isValid())
                    schedule.fieldByName(u"verification_last_date").setValue(row.lastDate);
                setText(schedule, u"notes", row.notes);
                schedule.post();
            } catch (const std::exception &e) {
                // refusalText reads the error the abort handler left. The row is cancelled, and
                // its serial numbers are not tried.
                result.refusals << where + QStringLiteral(": ") + ScheduleRules::refusalText(schedule, e);
                schedule.cancel();
                continue;
            }
            // A row is counted only after its post succeeds.
            ++result.rowsAdded;
            // The rules left the cursor on the row just stored: its serial numbers go under it.
            for (const QString &number : row.serials) {
                try {
                    // Each serial number is posted on its own; a refused number is recorded, the
                    // row stays, and the loop continues.
                    serials.insert();
                    serials.fieldByName(u"vendor_number").setAsString(number);
                    serials.post();
                } catch (const std::exception &e) {
                    result.refusals << where + QStringLiteral(", заводской номер «%1»: ").arg(number) + ScheduleRules::refusalText(serials, e);
                    serials.cancel();
                }
            }
        }
        // A single refusal anywhere undoes every added row and resets the count to zero; a failed
        // rollback is reported as one more refusal.
        if (!result.refusals.isEmpty()) {
            result.rowsAdded = 0;
            if (const QString why = history.rollBackStep(); !why.isEmpty())
                result.refusals << QStringLiteral("Добавленные строки не удалось убрать: ") + why;
        }
    }
    // By this point the scope has ended, so the grids are live and the handlers restored before
    // the saved row is revisited.
    if (!result.refusals.isEmpty()) {
        document.setModified(wasModified);
        // The saved row may no longer exist, so the bookmark is checked first.
        if (schedule.bookmarkValid(current))
            schedule.gotoBookmark(current);
        return result;
    }
    // Only reached when no row or serial number was refused.
    result.applied = true;
    return result;
}

} // namespace tabulon::import
