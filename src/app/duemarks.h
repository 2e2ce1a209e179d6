#pragma once
// How the state of a schedule row shows in the main grid and in the check list: a colour and an
// icon per state, and a tooltip saying why. A row has a state against the schedule year and, as
// of today, may be «Скоро срок» or «Срок истёк»; the colour and the icon are today's state where
// one applies (it asks for work first), the tooltip names both.
#include "grid/gridmodel.h"
#include "schedule/duedate.h"
#include "schedule/duetoday.h"

#include <QColor>
#include <QIcon>
#include <optional>

namespace grid {
class DataGrid;
}

namespace tabulon {

class DueWindow;
class TableSet;

QColor dueStateColor(DueState state);
QIcon dueStateIcon(DueState state);
QColor dueNearColor(DueNear state);
QIcon dueNearIcon(DueNear state);
// "Просрочено: срок поверки 03.2026 — просрочено на 9 мес."; with a state as of today, that
// first: "Скоро срок: срок 12.01.2027, через 28 дн.", "Срок истёк 03.12.2026, 14 дн. назад\nПросрочено: …".
QString dueToolTip(const DueCheck &check, const DueNearCheck &near = {});
// The mark of a row: none for a row in order with nothing due soon.
std::optional<grid::RowMark> dueMark(const DueCheck &check, const DueNearCheck &near);

// Marks the rows of grid (over the schedule of tables) that are not in order or fall due within
// window, computed for each row as it is painted; the icon stands in the instrument's column;
// the filter cell of «Состояние» offers the states. A change of the window repaints the grid.
void showDueMarks(grid::DataGrid &grid, TableSet &tables, const DueWindow &window);

} // namespace tabulon
