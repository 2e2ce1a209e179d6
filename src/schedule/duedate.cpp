/*
 * Computes a verification due date from the last date and an interval, classifies it against a
 * schedule year and month, and words the result. checkDue derives the date through dueDate and
 * passes it to checkDueDate. It then records which input was missing, so that explanation can tell
 * apart the reasons for NoData. monthsOverdue and explanation use only the fields the check filled
 * in.
 */
#include "duedate.h"

#include <algorithm>

namespace tabulon {

QDate dueDate(const QDate &last, int months)
{
    // QDate::addMonths keeps the day, or takes the month's last day when the month is shorter.
    return last.isValid() && months > 0 ? last.addMonths(months) : QDate();
}

DueCheck checkDue(const QDate &last, int intervalMonths, int year, int month)
{
    DueCheck c = checkDueDate(dueDate(last, intervalMonths), year, month);
    // Set after classification. A missing date or interval makes dueDate return an empty date, so
    // either one yields NoData.
    c.noDate = !last.isValid();
    c.noInterval = intervalMonths <= 0;
    return c;
}

DueCheck checkDueDate(const QDate &due, int year, int month)
{
    DueCheck c;
    c.year = year;
    c.month = month;
    c.due = due;
    // The year alone decides Overdue or NotThisYear. The month matters only within the schedule
    // year, where month 0 never matches and so gives OtherMonth.
    if (!c.due.isValid() || year <= 0)
        c.state = DueState::NoData;
    else if (c.due.year() < year)
        c.state = DueState::Overdue;
    else if (c.due.year() > year)
        c.state = DueState::NotThisYear;
    else
        c.state = c.due.month() == month ? DueState::InOrder : DueState::OtherMonth;
    return c;
}

int DueCheck::monthsOverdue() const
{
    if (state != DueState::Overdue)
        return 0;
    const QDate yearStart(year, 1, 1);
    // For year 2026 and due 15.03.2025: 12 + 1 - 3 gives 10, and 15.03.2025 plus 10 months is
    // 15.01.2026, past 01.01.2026, so the result is 9. A due date of 01.03.2025 stays at 10.
    int months = (year - due.year()) * 12 + 1 - due.month();
    if (due.addMonths(months) > yearStart)
        --months;
    // Due 20.12.2025 for 2026 gives 1, then 20.01.2026 is past the year's start, so the result is
    // 0 and explanation says overdue by the start of the year.
    return std::max(months, 0);
}

QString DueCheck::explanation() const
{
    // The row's own explanation is computed on a copy with the unit cleared, which stops the
    // recursion; the unit text follows after a semicolon.
    if (!unit.isEmpty()) {
        DueCheck own = *this;
        own.unit.clear();
        return own.explanation() + QStringLiteral("; ") + unit;
    }
    if (state == DueState::NoData) {
        if (noDate && noInterval)
            return QStringLiteral("нет даты последней поверки и межповерочного интервала");
        if (noDate)
            return QStringLiteral("нет даты последней поверки");
        if (noInterval)
            return QStringLiteral("не указан межповерочный интервал");
        // Both inputs are present yet the state is NoData, so the year was not positive.
        return QStringLiteral("не указан год графика");
    }
    const QString when = QStringLiteral("срок поверки ") + due.toString(QStringLiteral("MM.yyyy"));
    switch (state) {
    case DueState::InOrder:
        return when + QStringLiteral(" — в месяце графика");
    case DueState::Overdue: {
        const int n = monthsOverdue();
        return n > 0 ? when + QStringLiteral(" — просрочено на %1 мес.").arg(n)
                     : when + QStringLiteral(" — просрочено к началу %1 года").arg(year);
    }
    case DueState::OtherMonth:
        return month >= 1 && month <= 12
                   ? when + QStringLiteral(" (%1), а в графике — %2").arg(monthName(due.month()), monthName(month))
                   : when + QStringLiteral(" (%1), а месяц в графике не указан").arg(monthName(due.month()));
    case DueState::NotThisYear:
        return when + QStringLiteral(" — не в %1 году").arg(year);
    case DueState::NoData:
        break;
    }
    return when;
}

QString dueStateName(DueState state)
{
    switch (state) {
    case DueState::InOrder: return QStringLiteral("В порядке");
    case DueState::Overdue: return QStringLiteral("Просрочено");
    case DueState::OtherMonth: return QStringLiteral("Другой месяц");
    case DueState::NotThisYear: return QStringLiteral("Не в этом году");
    case DueState::NoData: return QStringLiteral("Нет данных");
    }
    return {};
}


} // namespace tabulon
