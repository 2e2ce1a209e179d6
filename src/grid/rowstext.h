#pragma once
// Rows of a grid as tab-separated text, which pastes into a spreadsheet as cells: a title line,
// then one line per row, each value as the grid shows it (dates dd.MM.yyyy).
#include <QString>
#include <vector>

namespace grid {

class GridModel;

// columns: logical columns in the order shown; rows: model rows, top to bottom. A two-level
// title reads «Прибор: Наименование»; tabs and line breaks inside a value become spaces.
QString rowsAsTabText(const GridModel &model, const std::vector<int> &columns, const std::vector<int> &rows);

} // namespace grid
