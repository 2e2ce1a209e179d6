#pragma once
// When an instrument falls due for verification and how that fits its schedule row: the last
// verification date plus the check interval, against the row's year and month. Computed, never
// stored.
#include <QDate>
#include "data/monthnames.h"

#include <QString>

namespace tabulon {

enum class DueState {
    InOrder,     // due in the row's month
    Overdue,     // due before the schedule year began
    OtherMonth,  // due within the year, in another month than the row's (or the row has month 0)
    NotThisYear, // due after the schedule year
    NoData,      // no last date or no interval
};

struct DueCheck
{
    DueState state = DueState::NoData;
    QDate due;   // empty when the last date or the interval is missing
    int year = 0;  // the schedule year and month the row was checked against
    int month = 0;
    bool noDate = false;
    bool noInterval = false;
    // The unit whose verification record gave the due date, as the explanation names it
    // («заводской № 0245157, свидетельство № С-1 действительно до 14.03.2026»); empty when the
    // row's own last date did (UnitDue).
    QString unit;

    bool inOrder() const { return state == DueState::InOrder; }
    // Whole months from the due date to the first day of the schedule year (for an overdue row).
    int monthsOverdue() const;
    // Why the row is in its state: "срок поверки 03.2026 — просрочено на 9 мес.".
    QString explanation() const;
};

// The last date plus months: the same day of the month, or the month's last day when it is shorter.
// Empty when the date is empty or months is not positive.
QDate dueDate(const QDate &last, int months);

// The state of a row of the given schedule year and month (0 to 12).
DueCheck checkDue(const QDate &last, int intervalMonths, int year, int month);
// The same for a due date known already (a unit's valid-until date).
DueCheck checkDueDate(const QDate &due, int year, int month);

// The state as the "DueState" field and the lists show it: "Просрочено", "В порядке", ...
QString dueStateName(DueState state);
// "январь" to "декабрь"; an empty text for any other number.

} // namespace tabulon
