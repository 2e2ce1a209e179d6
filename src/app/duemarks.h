#pragma once
// How the state of a schedule row shows in the main grid and in the check list: a colour and an
// icon per state, and a tooltip saying why.
#include "schedule/duedate.h"

#include <QColor>
#include <QIcon>

namespace grid {
class DataGrid;
}

namespace tabulon {

class TableSet;

QColor dueStateColor(DueState state);
QIcon dueStateIcon(DueState state);
// "Просрочено: срок поверки 03.2026 — просрочено на 9 мес."
QString dueToolTip(const DueCheck &check);

// Marks the rows of grid (over the schedule of tables) that are not in order; the icon stands in
// the instrument's column; the filter cell of «Состояние» offers the states.
void showDueMarks(grid::DataGrid &grid, TableSet &tables);

} // namespace tabulon
