/*
 * Turns the entries chosen by ScheduleDue::rows into a header, per-row cells, tab-separated text,
 * semicolon CSV and a summary line. The kind fixed in `of` selects the columns everywhere.
 * NotInOrder reuses ScheduleDue's own line and list text, split at tabs for cells. The other kind
 * builds seven cells here. csv writes header and cells as they come, so the two must agree in
 * column count.
 */
#include "duelist.h"

#include <algorithm>

namespace tabulon {

namespace {

// Shows a dash for an empty model or branch, so that the column does not look shifted.
QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// Quoted also on a comma: LibreOffice's import splits on commas too unless told otherwise, and
// models are written "ШЦ-II-250-0,05".
QString csvCell(const QString &text)
{
    // Text with no semicolon, comma, quote, CR or LF goes out as it is. Otherwise inner quotes are
    // doubled and the whole cell is quoted, so a"b becomes "a""b".
    if (!text.contains(u';') && !text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString q = text;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

DueList DueList::of(const ScheduleDue &due, DueListKind kind, const QDate &today, int days)
{
    return DueList{kind, today, days, due.rows(kind, today, days)};
}

QStringList DueList::header() const
{
    if (kind == DueListKind::NotInOrder)
        return {QStringLiteral("Состояние"), QStringLiteral("Прибор"), QStringLiteral("Подразделение"),
                QStringLiteral("М-ц"), QStringLiteral("Срок поверки"), QStringLiteral("Причина")};
    return {QStringLiteral("Состояние"), QStringLiteral("Прибор"), QStringLiteral("Тип"), QStringLiteral("Подразделение"),
            QStringLiteral("М-ц"), QStringLiteral("Срок поверки"), QStringLiteral("Дней до срока")};
}

QStringList DueList::cells(const DueEntry &e) const
{
    if (kind == DueListKind::NotInOrder)
        return ScheduleDue::lineOf(e).split(u'\t');
    return {dueNearName(e.near.state), e.instrument, orDash(e.model), orDash(e.branch), QString::number(e.check.month),
            e.check.due.toString(QStringLiteral("dd.MM.yyyy")), QString::number(e.near.days)};
}

QString DueList::text() const
{
    if (kind == DueListKind::NotInOrder)
        return ScheduleDue::listText(entries);
    QString out;
    for (const DueEntry &e : entries)
        out += cells(e).join(u'\t') + u'\n';
    return out;
}

QByteArray DueList::csv() const
{
    const auto line = [](const QStringList &cells) -> QString {
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvCell(c);
        return quoted.join(u';') + QStringLiteral("\r\n");
    };
    // The byte order mark is written once, before the header; every line, the last included, ends
    // in CR LF.
    QString out = QStringLiteral("\uFEFF") + line(header());
    for (const DueEntry &e : entries)
        out += line(cells(e));
    return out.toUtf8();
}

int DueList::count(DueNear state) const
{
    return int(std::count_if(entries.begin(), entries.end(), [state](const DueEntry &e) { return e.near.state == state; }));
}

int DueList::count(DueState state) const
{
    return int(std::count_if(entries.begin(), entries.end(), [state](const DueEntry &e) { return e.check.state == state; }));
}

// scheduleRows comes from the caller, and every other number is counted over entries. For
// NotInOrder, entries.size() is the total not in order, and the four state counts break it down.
QString DueList::summary(int scheduleRows) const
{
    if (kind == DueListKind::NotInOrder)
        return QStringLiteral("Строк графика: %1, не в порядке: %2 (просрочено: %3, другой месяц: %4, не в этом году: %5, "
                              "нет данных: %6)")
            .arg(scheduleRows)
            .arg(entries.size())
            .arg(count(DueState::Overdue))
            .arg(count(DueState::OtherMonth))
            .arg(count(DueState::NotThisYear))
            .arg(count(DueState::NoData));
    return QStringLiteral("Строк графика: %1, на %2 срок в ближайшие %3 дн.: %4, срок истёк: %5")
        .arg(scheduleRows)
        .arg(today.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(days)
        .arg(count(DueNear::Soon))
        .arg(count(DueNear::Expired));
}

} // namespace tabulon
