#pragma once
// What a merge of two users' changes to one data folder could not decide by itself, with every
// version it chose between, so that a list (the command line) or a window can show them side
// by side, and the choice made.
#include "matchedrows.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tabulon::merge {

// Whose version a conflict takes.
enum class Pick { Mine, Theirs };

enum class ConflictKind {
    // One schedule row: both changed it differently, one deleted it and the other changed it, or
    // both added it under one key with different values.
    Row,
    // One serial number of a schedule row, the same ways.
    SerialNumber,
    // Rows that would meet on one key (one side moved a row where the other added or moved one),
    // or whose serial numbers would: the rows and their serial numbers are taken from one side
    // together.
    RowGroup,
    // A catalogue file both changed differently: taken whole from one side.
    Catalogue,
    // config.ini both changed differently: taken whole from one side.
    Settings,
};

// How a file changed from the base: rows added and rows removed (a changed row is both).
struct FileChange
{
    int added = 0;
    int removed = 0;
};

struct MergeConflict
{
    ConflictKind kind = ConflictKind::Row;
    // Row: the schedule row; RowGroup: the rows of the group; SerialNumber: the row the number
    // belongs to (none for a number under a key without a row). Row ids of each folder's tSchedule.
    std::vector<Versions> rows;
    // SerialNumber: the number; RowGroup: the numbers of the group's rows that differ. Row ids of
    // each folder's tVendorNumbers.
    std::vector<Versions> serials;
    // Catalogue, Settings: the file's name.
    QString file;
    // Catalogue: how mine and theirs changed it.
    std::array<FileChange, kSides> changes{};
    std::optional<Pick> resolution;
};

} // namespace tabulon::merge
