#pragma once
// How near a row's due date is as of today, beside its state against the schedule year (the two
// are independent: a row may be «Другой месяц» and «Скоро срок» at once). «Скоро срок»: the due
// date lies within the next N days, today itself included (0 days: the instrument may still be
// used on its due date and is verified that day at the latest); «Срок истёк»: the due date has
// passed. A row without a due date (no last date, no interval) has neither.
#include <QDate>
#include <QString>

namespace tabulon {

enum class DueNear {
    None,    // no due date, or due later than the window
    Soon,    // due today or within the window
    Expired, // due before today
};

struct DueNearCheck
{
    DueNear state = DueNear::None;
    QDate due;    // empty when the row has no due date
    int days = 0; // from today to the due date: 0 when due today, below 0 once it has passed

    bool any() const { return state != DueNear::None; }
    // "срок 12.01.2027, через 28 дн.", "срок 17.12.2026, сегодня", "срок истёк 03.12.2026, 14 дн. назад";
    // empty when neither state applies.
    QString explanation() const;
    // The days as a list or a printed form says them: "через 28 дн.", "сегодня", "истёк 14 дн. назад";
    // empty without a due date.
    QString daysText() const;
};

// withinDays: how many days ahead «Скоро срок» looks (0: today only).
DueNearCheck checkDueNear(const QDate &due, const QDate &today, int withinDays);

// "30 дней", "21 день", "3 дня": a number of days as a title says it.
QString daysPhrase(int days);

// «Скоро срок», «Срок истёк»; empty for None.
QString dueNearName(DueNear state);

} // namespace tabulon
