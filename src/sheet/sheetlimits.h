#pragma once
// What a client's workbook may hold before reading stops. A spreadsheet comes from outside the
// service: a broken or hostile file must end in a message, in bounded time and memory, never in a
// program that hangs or runs out of memory.
//
//   file size          100 MB     read whole into memory
//   inflated, total    200 MB     all ZIP entries read from one workbook together
//   inflation ratio    500 : 1    for an entry that inflates beyond 16 MB (a ZIP bomb)
//   cells              5 000 000  cells holding something; trailing empties of ODS are counted,
//                                  never stored
//   columns            16 384     as Excel (column XFD)
//   rows               1 048 576  as Excel
//   text of a cell     32 767     characters, as Excel; a longer text is cut and the sheet says so
#include <QtGlobal>

namespace tabulon::sheet {

struct SheetLimits
{
    qint64 maxFileBytes = 100ll << 20;
    qint64 maxInflatedBytes = 200ll << 20;
    int maxRatio = 500;
    qint64 ratioCheckedAbove = 16ll << 20;
    qint64 maxCells = 5'000'000;
    int maxColumns = 16384;
    int maxRows = 1'048'576;
    int maxCellChars = 32767;
};

} // namespace tabulon::sheet
