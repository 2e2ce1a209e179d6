#pragma once
// The words of a merge: a line per conflict, naming the row (instrument, department, month) and
// what each side made of it next to what it was, and the counts of what came from where. The
// command line prints them; a window can show the same lines.
#include <QString>

namespace tabulon::merge {

class FolderMerge;
struct MergeConflict;

// One line, without a line end: «Строка графика «Манометр МП-100», подразделение «Цех 1»,
// месяц 3: у меня — изменена (К-во | Рабочих: 3 → 5); у них — удалена».
QString conflictText(const FolderMerge &merge, const MergeConflict &conflict);
// Every conflict, a line each.
QString conflictsText(const FolderMerge &merge);
// What came from where, a line for the schedule and one for the serial numbers.
QString mergeSummaryText(const FolderMerge &merge);

} // namespace tabulon::merge
