#pragma once
// What became of every line of a client's list, as text: the command line prints it, the import's
// window shows it and copies it, word for word the same. Lines are numbered as the spreadsheet
// numbers its rows; schedule rows as the plan adds them.
//
//   строка 7: добавлена в строку графика 3
//   строка 8: объединена со строкой 7 в строку графика 3 — дата последней поверки ...
//   строка 9: пропущена — прибор «Манометр МП-999» не найден в справочнике
#include "importplan.h"

#include <QString>

namespace tabulon::import {

// One line's fate, without a line end.
QString lineFateText(const ImportPlan &plan, const LineFate &fate);
// Every line's fate, one a line, in the list's order.
QString importReportText(const ImportPlan &plan);
// «Строк в списке: 12, строк графика: 3, заводских номеров: 5, пропущено: 2, пустых строк: 1»
QString importSummaryText(const ImportPlan &plan);

} // namespace tabulon::import
