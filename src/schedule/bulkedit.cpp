/*
 * Runs the bulk commands on the schedule table: set one field on many rows, or delete many rows.
 * Each command first asks cannotStart, then moves the table cursor to each row in turn and edits
 * and posts it, or removes it. For more than one row this happens inside one ChangeHistory step,
 * with the controls of both tables disabled and the rules in many-rows mode for the same scope.
 * Any refusal rolls the whole step back. Outcome then puts the document's modified flag back when
 * nothing was applied and returns the cursor to the row it started on.
 */
#include "bulkedit.h"

#include "data/changehistory.h"
#include "data/counttext.h"
#include "data/desktop.h"
#include "data/monthnames.h"
#include "memtable/rowstore.h"
#include "scheduledocument.h"

#include <QDate>

namespace tabulon {

using memtable::RowId;
using memtable::Table;

namespace {

// Ties a BulkField to the stored field name that fieldByName looks up and to the caption shown for
// it.
struct FieldInfo
{
    BulkField field;
    const char *name;
    const char16_t *caption;
};

// bulkFieldName and bulkFieldCaption read this table through info.
const FieldInfo kFields[] = {
    {BulkField::LastVerificationDate, "verification_last_date", u"Дата последней поверки"},
    {BulkField::Month, "schedule_month", u"Месяц"},
    {BulkField::KindOfWork, "service_id", u"Вид работ"},
    {BulkField::Department, "client_branch_id", u"Подразделение"},
};

// A linear search that never fails: a BulkField not listed here gets the first entry.
const FieldInfo &info(BulkField field)
{
    for (const FieldInfo &f : kFields)
        if (f.field == field)
            return f;
    return kFields[0];
}

// Decides whether a row already holds the new value. Invalid, null and empty-text values all count
// as empty and equal one another. A date on either side compares as dates, and anything else
// compares as text, so the integer 3 and the text 3 match.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool na = !a.isValid() || a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool nb = !b.isValid() || b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (na || nb)
        return na == nb;
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

// Every row the command touches goes back where it was when the command changes nothing.
struct Outcome
{
    // The cursor's row and the document's modified flag, both taken before the first change so
    // that finish can restore them.
    ScheduleDocument &doc;
    Table &schedule;
    RowId current;
    bool wasModified;

    void finish(const BulkResult &result)
    {
        // A command that was refused, rolled back or cancelled leaves the modified flag as it was
        // before it started, whatever the edits or the rollback set it to.
        if (!result.applied)
            doc.setModified(wasModified);
        // The record cursor stays on the row it was on, as the rest of the program knows it.
        if (schedule.bookmarkValid(current))
            schedule.gotoBookmark(current);
    }
};

} // namespace

const std::vector<BulkField> &bulkFields()
{
    static const std::vector<BulkField> fields{BulkField::LastVerificationDate, BulkField::Month,
                                               BulkField::KindOfWork, BulkField::Department};
    return fields;
}

QString bulkFieldName(BulkField field) { return QString::fromLatin1(info(field).name); }

QString bulkFieldCaption(BulkField field) { return QString::fromUtf16(info(field).caption); }

QString BulkEdit::stepTitle(int rows) { return QStringLiteral("Изменение ") + rowCountGenitive(rows); }

QString BulkEdit::stepDetail(BulkField field) { return bulkFieldCaption(field).toLower(); }

// The checks run in order and the first match wins: a read-only schedule with nothing selected
// reports read-only, not the empty selection.
QString BulkEdit::cannotStart(const std::vector<RowId> &rows)
{
    Table &schedule = doc_.tables().tSchedule;
    if (!schedule.isActive() || schedule.readOnly() || doc_.isReadOnly())
        return QStringLiteral("График открыт только для чтения");
    if (schedule.isEditing() || doc_.tables().tVendorNumbers.isEditing())
        return QStringLiteral("Сначала сохраните или отмените строку, которую вы правите");
    if (rows.empty())
        return QStringLiteral("Не выделено ни одной строки");
    return {};
}

// Reads the schedule's current row, so the caller must move the cursor first. The custom model
// wins over the catalogue model, and a month with no name gives без месяца. The row number is
// position() plus one.
QString BulkEdit::currentRowName()
{
    Table &s = doc_.tables().tSchedule;
    QString what = s.fieldByName(u"InstrumentName").asString();
    QString model = s.fieldByName(u"CustomInstrumentModel").asString();
    if (model.isEmpty())
        model = s.fieldByName(u"InstrumentModel").asString();
    if (!model.isEmpty())
        what += (what.isEmpty() ? QString() : QStringLiteral(" ")) + model;
    QStringList parts{what};
    if (const QString branch = s.fieldByName(u"ClientBranchName").asString(); !branch.isEmpty())
        parts << branch;
    const QString month = monthName(int(s.fieldByName(u"schedule_month").asInteger()));
    parts << (month.isEmpty() ? QStringLiteral("без месяца") : month);
    // Drops an empty instrument text so that the joined list does not begin with a comma.
    parts.removeAll(QString());
    return QStringLiteral("Строка %1 (%2)").arg(s.position() + 1).arg(parts.join(QStringLiteral(", ")));
}

BulkResult BulkEdit::setField(const std::vector<RowId> &rows, const BulkChange &change)
{
    BulkResult result;
    // A refusal before anything changes leaves refusedRows at 0, which marks that the command
    // could not start.
    if (const QString why = cannotStart(rows); !why.isEmpty()) {
        result.refusals << why;
        return result;
    }
    Table &schedule = doc_.tables().tSchedule;
    memtable::Field &field = schedule.fieldByName(bulkFieldName(change.field));

    // Rows that hold the value already are not posted again: the step names the rows it changes.
    std::vector<RowId> changing;
    changing.reserve(rows.size());
    // A row the store no longer holds stays in the list, so the loop below reports it as refused
    // rather than skipping it.
    for (RowId id : rows)
        if (!schedule.store().isLive(id) || !sameValue(schedule.valueOf(id, field), change.value))
            changing.push_back(id);
    // Every row already has the value: the command counts as applied with rows 0 and adds no
    // history step.
    if (changing.empty()) {
        result.applied = true;
        return result;
    }

    Outcome outcome{doc_, schedule, schedule.bookmark(), doc_.isModified()};
    ChangeHistory &history = doc_.history();
    {
        // These scopes end in reverse order at the closing brace: the history step closes first,
        // then many-rows mode, then the controls come back.
        memtable::ControlsDisabled quiet{&schedule, &doc_.tables().tVendorNumbers};
        ScheduleRules::ManyRows manyRows(doc_.rules());
        ChangeHistory::StepScope step(history, stepTitle(int(changing.size())), stepDetail(change.field));
        for (RowId id : changing) {
            // A vanished or filtered-out row is a refusal, and so it rolls back every row already
            // posted in this step.
            if (!schedule.bookmarkValid(id)) {
                result.refusals << QStringLiteral("Одной из выделенных строк в графике уже нет или её скрывает фильтр");
                continue;
            }
            schedule.gotoBookmark(id);
            // Taken before the edit, so that a refusal names the row as it was.
            const QString where = currentRowName();
            try {
                schedule.edit();
                field.setValue(change.value);
                // The rules check the row at post. Any std::exception from edit, setValue or post
                // is recorded and the row's edit is cancelled before the next row.
                schedule.post();
            } catch (const std::exception &e) {
                result.refusals << where + QStringLiteral(": ") + ScheduleRules::refusalText(schedule, e);
                schedule.cancel();
            }
        }
        // The collision count is kept only when every row went through; a rollback puts those
        // numbers back, so it becomes 0.
        result.serialsLeftBehind = manyRows.collisions();
        result.refusedRows = int(result.refusals.size());
        if (!result.refusals.isEmpty()) {
            result.serialsLeftBehind = 0;
            // When rollBackStep gives a reason, it is appended after refusedRows has been counted,
            // so refusedRows still counts rows only.
            if (const QString why = history.rollBackStep(); !why.isEmpty())
                result.refusals << QStringLiteral("Изменённые строки не удалось вернуть: ") + why;
        }
    }
    result.applied = result.refusals.isEmpty();
    // Counts only the rows that changed: with 37 selected and 5 already holding the value, rows is
    // 32.
    result.rows = result.applied ? int(changing.size()) : 0;
    outcome.finish(result);
    return result;
}

BulkResult BulkEdit::deleteRows(const std::vector<RowId> &rows)
{
    BulkResult result;
    if (const QString why = cannotStart(rows); !why.isEmpty()) {
        result.refusals << why;
        return result;
    }
    Table &schedule = doc_.tables().tSchedule;
    // Every row is checked before any question or change; the first missing row stops the command.
    for (RowId id : rows)
        if (!schedule.bookmarkValid(id)) {
            result.refusals << QStringLiteral("Одной из выделенных строк в графике уже нет или её скрывает фильтр");
            return result;
        }
    Outcome outcome{doc_, schedule, schedule.bookmark(), doc_.isModified()};

    // A single row goes straight to remove, with no count question and no step opened here. Only
    // the cursor is put back on this path.
    if (rows.size() == 1) {
        // One row is deleted as the delete command deletes it: its own question, its own step.
        try {
            schedule.gotoBookmark(rows.front());
            schedule.remove();
            result.applied = true;
            result.rows = 1;
        } catch (const memtable::Abort &) {
            result.cancelled = true;
        } catch (const memtable::DbError &e) {
            result.refusals << e.text();
            result.refusedRows = 1;
        }
        if (!result.applied && schedule.bookmarkValid(outcome.current))
            schedule.gotoBookmark(outcome.current);
        return result;
    }

    const int n = int(rows.size());
    // The default answer is No. countText picks one of the three given noun forms for n.
    const Message question{QStringLiteral("Хотите удалить %1?").arg(countText(n, u"запись", u"записи", u"записей")),
                           QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No, MessageButton::No,
                           MessageIcon::Question, true};
    if (doc_.desktop().message(question) != MessageButton::Yes) {
        result.cancelled = true;
        return result;
    }
    ChangeHistory &history = doc_.history();
    {
        memtable::ControlsDisabled quiet{&schedule, &doc_.tables().tVendorNumbers};
        ScheduleRules::ManyRows manyRows(doc_.rules());
        ChangeHistory::StepScope step(history, QStringLiteral("Удаление ") + rowCountGenitive(n));
        for (RowId id : rows) {
            if (!schedule.bookmarkValid(id))
                continue; // checked above; a rule may not take rows away
            schedule.gotoBookmark(id);
            const QString where = currentRowName();
            try {
                schedule.remove();
            } catch (const memtable::DbError &e) {
                result.refusals << where + QStringLiteral(": ") + e.text();
            } catch (const memtable::Abort &) {
                result.refusals << where + QStringLiteral(": строка не удалена");
            }
        }
        result.refusedRows = int(result.refusals.size());
        if (!result.refusals.isEmpty())
            if (const QString why = history.rollBackStep(); !why.isEmpty())
                result.refusals << QStringLiteral("Удалённые строки не удалось вернуть: ") + why;
    }
    result.applied = result.refusals.isEmpty();
    // rows is n only when every row was deleted and nothing was rolled back.
    result.rows = result.applied ? n : 0;
    outcome.finish(result);
    return result;
}

} // namespace tabulon
