/*
 * Turns a row's due check into what the grid paints: a background colour, a small drawn icon and a
 * tooltip, kept separately for the year state (DueState) and the state as of today (DueNear).
 * dueMark picks between the two, today's state first, and gives no mark for a row in order with
 * nothing near. showDueMarks gives the grid a row marker that runs ScheduleDue and the DueWindow
 * on each painted row and caches the last mark, so the cells of one row share it. It also repaints
 * on window changes and fills the state column's filter pick list.
 */
#include "duemarks.h"

#include "grid/datagrid.h"
#include "schedule/duewindow.h"
#include "schedule/scheduledue.h"

#include <QPainter>
#include <QPixmap>
#include <memory>

namespace tabulon {

// Row background per year state; InOrder falls through to a default-constructed, invalid QColor.
QColor dueStateColor(DueState state)
{
    switch (state) {
    case DueState::Overdue: return QColor(255, 212, 212);
    case DueState::OtherMonth: return QColor(255, 234, 190);
    case DueState::NotThisYear: return QColor(220, 232, 250);
    case DueState::NoData: return QColor(234, 234, 234);
    case DueState::InOrder: break;
    }
    return {};
}

namespace {

// A round badge with a sign, drawn at the sizes the grid and the list use.
QPixmap badge(int size, const QColor &fill, const QString &sign)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(140), 1));
    p.setBrush(fill);
    // The half-pixel inset and the one-pixel-smaller box keep the 1-pixel outline inside the
    // pixmap instead of clipped at its edges.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QFont f = p.font();
    f.setBold(true);
    // The sign is three quarters of the badge, by integer division: 12 px at 16, 18 px at 24, 24
    // px at 32.
    f.setPixelSize(size * 3 / 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, sign);
    return pm;
}

QIcon makeIcon(const QColor &fill, const QString &sign)
{
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(badge(size, fill, sign));
    return icon;
}

// A round badge with a clock face: the states counted from today. Expired has its hands crossed
// out by a slash, so the two tell apart without their colours too.
QPixmap clockBadge(int size, const QColor &fill, bool struck)
{
    QPixmap pm = badge(size, fill, QString());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The dial radius is 0.3 of the badge, and the pen is size/11 but at least 1: at 16 px the
    // radius is 4.8 and the pen about 1.45.
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size * 0.3;
    p.setPen(QPen(Qt::white, std::max(1.0, size / 11.0), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    p.drawLine(c, c + QPointF(0, -r * 0.75));
    p.drawLine(c, c + QPointF(r * 0.6, 0));
    // The slash runs from 20% in at the lower left to 20% in at the upper right, across the whole
    // face and both hands.
    if (struck)
        p.drawLine(QPointF(size * 0.2, size * 0.8), QPointF(size * 0.8, size * 0.2));
    return pm;
}

QIcon makeClockIcon(const QColor &fill, bool struck)
{
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(clockBadge(size, fill, struck));
    return icon;
}

} // namespace

// Each icon is a function-local static, drawn on the first request for its state and reused after
// that; InOrder gets a null QIcon.
QIcon dueStateIcon(DueState state)
{
    switch (state) {
    case DueState::Overdue: {
        static const QIcon icon = makeIcon(QColor(200, 40, 40), QStringLiteral("!"));
        return icon;
    }
    case DueState::OtherMonth: {
        static const QIcon icon = makeIcon(QColor(225, 135, 20), QStringLiteral("↔"));
        return icon;
    }
    case DueState::NotThisYear: {
        static const QIcon icon = makeIcon(QColor(60, 110, 190), QStringLiteral("»"));
        return icon;
    }
    case DueState::NoData: {
        static const QIcon icon = makeIcon(QColor(130, 130, 130), QStringLiteral("?"));
        return icon;
    }
    case DueState::InOrder: break;
    }
    return {};
}

QColor dueNearColor(DueNear state)
{
    switch (state) {
    case DueNear::Soon: return QColor(255, 244, 168);
    case DueNear::Expired: return QColor(232, 210, 246);
    case DueNear::None: break;
    }
    return {};
}

QIcon dueNearIcon(DueNear state)
{
    switch (state) {
    case DueNear::Soon: {
        static const QIcon icon = makeClockIcon(QColor(214, 160, 0), false);
        return icon;
    }
    case DueNear::Expired: {
        static const QIcon icon = makeClockIcon(QColor(130, 50, 170), true);
        return icon;
    }
    case DueNear::None: break;
    }
    return {};
}

QString dueToolTip(const DueCheck &check, const DueNearCheck &near)
{
    // The year line always exists, and it stands alone when near.any() is false.
    const QString year = dueStateName(check.state) + QStringLiteral(": ") + check.explanation();
    if (!near.any())
        return year;
    // «Срок истёк» says itself in its explanation; «Скоро срок» is named.
    QString today = near.explanation();
    // Expired already starts with its own wording, so only its first letter is raised; Soon gets
    // its name and a colon in front. A row in order shows only the today line; otherwise the year
    // line follows after a newline.
    if (near.state == DueNear::Expired)
        today[0] = today[0].toUpper();
    else
        today = dueNearName(near.state) + QStringLiteral(": ") + today;
    return check.inOrder() ? today : today + u'\n' + year;
}

std::optional<grid::RowMark> dueMark(const DueCheck &check, const DueNearCheck &near)
{
    // Today's state wins: a row both overdue and due soon is coloured and iconed as due soon,
    // while its tooltip names both.
    if (near.any())
        return grid::RowMark{dueNearColor(near.state), dueNearIcon(near.state), dueToolTip(check, near)};
    if (check.inOrder())
        return std::nullopt;
    return grid::RowMark{dueStateColor(check.state), dueStateIcon(check.state), dueToolTip(check)};
}

namespace {

// Every cell of a row asks for the row's mark as it is painted, one after the other: the last
// mark is kept with what it was made of, so that its texts are put together once per row.
struct LastMark
{
    DueCheck check;
    DueNearCheck near;
    std::optional<grid::RowMark> mark;
    // False until a mark is first stored, so the first row painted never matches the
    // default-constructed check and near.
    bool valid = false;

    // Compares the listed fields of both checks one by one; any difference makes the caller
    // rebuild the mark and its texts.
    bool madeOf(const DueCheck &c, const DueNearCheck &n) const
    {
        return valid && c.state == check.state && c.due == check.due && c.year == check.year && c.month == check.month
               && c.noDate == check.noDate && c.noInterval == check.noInterval && n.state == near.state
               && n.days == near.days;
    }
};

} // namespace

void showDueMarks(grid::DataGrid &grid, TableSet &tables, const DueWindow &window)
{
    // The lambda owns a ScheduleDue built from tables and a shared LastMark, so every copy of the
    // marker shares one cache; window is held by reference and must outlive the grid's marker.
    grid.gridModel()->setRowMarker(
        [due = ScheduleDue(tables), &window, last = std::make_shared<LastMark>()](const memtable::Table &,
                                                                                  const memtable::Cell *cells) {
            const DueCheck c = due.check(cells);
            const DueNearCheck n = window.check(c.due);
            // Consecutive cells of one row give equal checks and reuse last->mark; the next row
            // rebuilds it once.
            if (!last->madeOf(c, n))
                *last = LastMark{c, n, dueMark(c, n), true};
            return last->mark;
        },
        QStringLiteral("InstrumentName"));
    // Each paint asks the window afresh, so a change of the window needs only a viewport repaint,
    // not a model reset.
    QObject::connect(&window, &DueWindow::changed, &grid, [&grid] { grid.viewport()->update(); });
    // A state is matched whole: its filter cell offers the states to pick from.
    std::vector<grid::GridColumn> columns = grid.columns();
    const int state = grid.columnIndex(QStringLiteral("DueState"));
    // Filled only while the list is empty, so a second call does not add the states twice; the
    // columns are copied, edited and set back as a whole.
    if (state >= 0 && columns[size_t(state)].filterPickList.isEmpty()) {
        for (DueState s : {DueState::Overdue, DueState::OtherMonth, DueState::NotThisYear, DueState::NoData,
                           DueState::InOrder})
            columns[size_t(state)].filterPickList << dueStateName(s);
        grid.setColumns(columns);
    }
}

} // namespace tabulon
