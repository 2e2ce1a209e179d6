/*
 * Decides how near a due date is as of today (none, soon or expired) and turns the result into the
 * Russian texts the user sees. checkDueNear fills a DueNearCheck. Its daysText and explanation
 * then read the check's due, days and state fields. daysPhrase and dueNearName format a count and
 * a state on their own.
 */
#include "duetoday.h"

namespace tabulon {

DueNearCheck checkDueNear(const QDate &due, const QDate &today, int withinDays)
{
    DueNearCheck c;
    c.due = due;
    // An invalid date leaves state None and days 0 but keeps due as given, so daysText and
    // explanation both return empty.
    if (!due.isValid() || !today.isValid())
        return c;
    // Example: today 17.12.2026 and due 12.01.2027 give 26 days, which is Soon with a 30-day
    // window. Any negative count is Expired, whatever the window.
    c.days = int(today.daysTo(due));
    if (c.days < 0)
        c.state = DueNear::Expired;
    else if (c.days <= withinDays)
        c.state = DueNear::Soon;
    return c;
}

QString DueNearCheck::daysText() const
{
    if (!due.isValid())
        return {};
    if (days == 0)
        return QStringLiteral("сегодня");
    return days > 0 ? QStringLiteral("через %1 дн.").arg(days) : QStringLiteral("истёк %1 дн. назад").arg(-days);
}

QString DueNearCheck::explanation() const
{
    const QString date = due.toString(QStringLiteral("dd.MM.yyyy"));
    switch (state) {
    case DueNear::Soon: return QStringLiteral("срок %1, %2").arg(date, daysText());
    case DueNear::Expired: return QStringLiteral("срок истёк %1, %2 дн. назад").arg(date).arg(-days);
    case DueNear::None: break;
    }
    return {};
}

QString daysPhrase(int days)
{
    const int n = days < 0 ? -days : days;
    // Russian plural rule: a last digit of 1 takes the singular unless the number ends in 11; a
    // last digit of 2 to 4 takes the second form unless it ends in 12 to 14. So 21 gives день, 3
    // gives дня, 12 gives дней. The printed number keeps its sign.
    const int last = n % 10, lastTwo = n % 100;
    const char16_t *word = u"дней";
    if (last == 1 && lastTwo != 11)
        word = u"день";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = u"дня";
    return QStringLiteral("%1 %2").arg(days).arg(QString::fromUtf16(word));
}

QString dueNearName(DueNear state)
{
    switch (state) {
    case DueNear::Soon: return QStringLiteral("Скоро срок");
    case DueNear::Expired: return QStringLiteral("Срок истёк");
    case DueNear::None: break;
    }
    return {};
}

} // namespace tabulon
