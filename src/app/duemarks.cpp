#include "duemarks.h"

#include "grid/datagrid.h"
#include "schedule/scheduledue.h"

#include <QPainter>
#include <QPixmap>

namespace tabulon {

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
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    QFont f = p.font();
    f.setBold(true);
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

} // namespace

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

QString dueToolTip(const DueCheck &check) { return dueStateName(check.state) + QStringLiteral(": ") + check.explanation(); }

void showDueMarks(grid::DataGrid &grid, TableSet &tables)
{
    grid.gridModel()->setRowMarker(
        [due = ScheduleDue(tables)](const memtable::Table &, const memtable::Cell *cells) -> std::optional<grid::RowMark> {
            const DueCheck c = due.check(cells);
            if (c.inOrder())
                return std::nullopt;
            return grid::RowMark{dueStateColor(c.state), dueStateIcon(c.state), dueToolTip(c)};
        },
        QStringLiteral("InstrumentName"));
    // A state is matched whole: its filter cell offers the states to pick from.
    std::vector<grid::GridColumn> columns = grid.columns();
    const int state = grid.columnIndex(QStringLiteral("DueState"));
    if (state >= 0 && columns[size_t(state)].filterPickList.isEmpty()) {
        for (DueState s : {DueState::Overdue, DueState::OtherMonth, DueState::NotThisYear, DueState::NoData,
                           DueState::InOrder})
            columns[size_t(state)].filterPickList << dueStateName(s);
        grid.setColumns(columns);
    }
}

} // namespace tabulon
