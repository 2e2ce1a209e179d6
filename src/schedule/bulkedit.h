#pragma once
// Commands on the schedule rows a user selected: one field set to one value on all of them (a
// verification campaign: every pressure gauge of workshop 3 verified on 12.03), or the rows
// deleted. Each row goes through the schedule's rules as if the user typed it (edit, set, post),
// serial numbers following a changed key as they do for one row; the whole command is one step
// of the history. When the rules refuse any row nothing is changed, and the rows refused are
// listed with the rules' own reasons.
#include "memtable/types.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace tabulon {

class ScheduleDocument;

// The fields the command sets on many rows.
enum class BulkField { LastVerificationDate, Month, KindOfWork, Department };

// The four, in the order the dialog offers them.
const std::vector<BulkField> &bulkFields();
// The stored field a BulkField writes: verification_last_date, schedule_month, service_id,
// client_branch_id.
QString bulkFieldName(BulkField field);
// As the dialog lists it: «Дата последней поверки», «Месяц», «Вид работ», «Подразделение».
QString bulkFieldCaption(BulkField field);

struct BulkChange
{
    BulkField field = BulkField::LastVerificationDate;
    // A QDate, a month from 1 to 12, the id of a kind of work or of a department; null clears.
    QVariant value;
};

struct BulkResult
{
    // The command ran to its end: the rows changed or were deleted, as one step of the history
    // (none when no row needed changing).
    bool applied = false;
    // The user answered no to the delete question: nothing was changed and nothing is wrong.
    bool cancelled = false;
    // Rows that took the value or were deleted; rows that had the value already are left alone.
    int rows = 0;
    // «Строка 12 (Манометр МП-100, Цех № 3, март): Дублирование записей: …», or why the command
    // could not start.
    QStringList refusals;
    // How many rows the rules refused; 0 with a refusal: the command could not start.
    int refusedRows = 0;
    // Serial numbers left under their row's former key, because the same number already stood
    // under the new one (a single edit says «Дублирование записей» for them).
    int serialsLeftBehind = 0;
};

class BulkEdit
{
public:
    explicit BulkEdit(ScheduleDocument &document) : doc_(document) {}

    // Sets the change's field on rows (schedule row ids, in the order the grid shows them). The
    // step is «Изменение 37 строк: дата последней поверки».
    BulkResult setField(const std::vector<memtable::RowId> &rows, const BulkChange &change);
    // Deletes rows after one question that names their count (one row: the usual question and
    // step); their serial numbers stay, as for one row. The step is «Удаление 37 строк».
    BulkResult deleteRows(const std::vector<memtable::RowId> &rows);

    // «Изменение 37 строк» and «дата последней поверки», the step's title and detail.
    static QString stepTitle(int rows);
    static QString stepDetail(BulkField field);

private:
    // Why nothing can start, or an empty text.
    QString cannotStart(const std::vector<memtable::RowId> &rows);
    // «Строка 12 (Манометр МП-100, Цех № 3, март)» for the schedule's current row.
    QString currentRowName();

    ScheduleDocument &doc_;
};

} // namespace tabulon
