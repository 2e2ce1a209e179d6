#pragma once
// A three-way merge of data folders by row: what two users (mine, theirs) changed in one folder
// since a common state (base), put together. Each side's tables come from a folder loaded
// through the normal loader (ScheduleDocument), so the same load rules hold for all three.
//
// - A schedule row (found by its key, or as moved to a new key: MatchedRows) or a serial number
//   (its row and number) that one side changed (added, edited, deleted) is taken from that side;
//   one both changed alike is taken once; one both changed differently is a conflict. A row is
//   the unit: two sides that changed different fields of one row conflict too (a row is what
//   users see and check; taking half of each could make a row neither of them wrote).
// - A catalogue file or config.ini changed on one side is taken from it; changed on both
//   differently it is a conflict of the file, which is taken whole from one side.
// - Rows that could meet on one key are decided as one group (ConflictKind::RowGroup), so the
//   merged schedule never holds a key twice, whatever the choices.
// The result is complete when every conflict has been resolved; fill() then writes it.
#include "mergeconflict.h"

#include <QByteArray>
#include <memory>
#include <optional>

namespace tabulon {
class TableSet;
}

namespace tabulon::merge {

// One of the three folders: its tables, which must outlive the merge (conflicts name their rows).
struct FolderVersion
{
    const TableSet *tables = nullptr;
    // config.ini's bytes; none when the folder has none.
    std::optional<QByteArray> settings;
};

// How many rows (or serial numbers) came from where.
struct MergeCounts
{
    int unchanged = 0;
    int mine = 0;   // changed in mine only
    int theirs = 0; // changed in theirs only
    int both = 0;   // changed alike in both
    int conflicts = 0; // decided by a conflict
};

class FolderMerge
{
public:
    FolderMerge(FolderVersion base, FolderVersion mine, FolderVersion theirs);
    ~FolderMerge();
    FolderMerge(const FolderMerge &) = delete;
    FolderMerge &operator=(const FolderMerge &) = delete;

    const TableSet &tables(Side side) const { return *versions_[size_t(side)].tables; }
    const std::optional<QByteArray> &settings(Side side) const { return versions_[size_t(side)].settings; }
    const MatchedRows &matched() const { return *matched_; }

    // Files first, then rows in the schedule's order.
    const std::vector<MergeConflict> &conflicts() const { return conflicts_; }
    void resolve(size_t conflict, Pick pick);
    // Every conflict not resolved yet.
    void resolveAll(Pick pick);
    int unresolvedCount() const;
    bool isComplete() const { return unresolvedCount() == 0; }

    const MergeCounts &rowCounts() const { return rowCounts_; }
    const MergeCounts &serialCounts() const { return serialCounts_; }

    // Writes the merged folder into out's tables: the catalogues (which must be empty), the
    // schedule and the serial numbers (open and empty). Every row is posted, so the tables'
    // required values and unique keys are checked; throws std::logic_error when a conflict is
    // not resolved.
    void fill(TableSet &out) const;
    // The config.ini the merged folder gets; none for a folder without one.
    std::optional<QByteArray> mergedSettings() const;

private:
    // Where a row, serial number or file comes from.
    enum class How : quint8 { Unchanged, Mine, Theirs, Both, Conflict };
    struct FileDecision
    {
        How how = How::Unchanged;
        int conflict = -1;
    };

    void mergeFiles();
    void decideGroups();
    void listRowConflicts();
    static How decide(const StoredRows &(MatchedRows::*table)(Side) const, const MatchedRows &m, const Versions &v,
                      const Columns &cols);
    Side sideOf(How how, int conflict) const;
    Side rowSide(int row) const { return sideOf(rowHow_[size_t(row)], rowConflict_[size_t(row)]); }
    Side serialSide(size_t serial) const { return sideOf(serialHow_[serial], serialConflict_[serial]); }
    // The key a row's serial numbers go under when side's version is taken: its row's there,
    // or the key it had (none for an orphan, whose numbers keep theirs).
    std::pair<Side, RowId> homeRow(int row, Side side) const;
    QByteArray homeKey(int row, Side side) const;

    std::array<FolderVersion, kSides> versions_;
    std::unique_ptr<MatchedRows> matched_;
    std::vector<MergeConflict> conflicts_;
    std::vector<FileDecision> catalogues_; // in TableSet::storedTables() order, the schedule's two left out
    FileDecision settings_;
    std::vector<How> rowHow_, serialHow_;
    std::vector<int> rowConflict_, serialConflict_;
    // Rows decided together (RowGroup), each group in row order; by row: its group, or -1.
    std::vector<std::vector<int>> groups_;
    std::vector<int> groupOf_;
    MergeCounts rowCounts_, serialCounts_;
};

} // namespace tabulon::merge
