#pragma once
// The schedule rows and serial numbers of three folders matched up: the folder as it was (base),
// mine and theirs. A schedule row is found in mine and theirs by its key; a base row whose key is
// gone and a row whose key is new are the same row moved to a new key when its serial numbers
// went with it, or, when it has none left, when every other value and the instrument are the
// same. A serial number is (its schedule row, its number): a row deleted leaves its numbers
// under its key, and they stay that row's; numbers under a key that is no row's in that folder
// nor in the base belong to that key alone (an orphan).
//
// Rows that some version puts on one key (a row moved where the other side added one) are one
// group: what the merge takes for them is decided for the whole group.
#include "storedrows.h"

#include <QHash>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace tabulon {
class TableSet;
}

namespace tabulon::merge {

enum Side : int { Base = 0, Mine = 1, Theirs = 2 };
constexpr int kSides = 3;

// One row in each folder, kNoRow where a folder has none.
struct Versions
{
    std::array<RowId, kSides> at{kNoRow, kNoRow, kNoRow};
    RowId operator[](Side s) const { return at[size_t(s)]; }
    RowId &operator[](Side s) { return at[size_t(s)]; }
    bool has(Side s) const { return at[size_t(s)] != kNoRow; }
};

// A schedule row as the three folders hold it.
struct RowIdentity
{
    Versions rows;
    // Serial numbers under a key that no folder has a schedule row for.
    bool orphan = false;
    // Where an orphan's key is read: one of its serial numbers.
    Side keySide = Base;
    RowId keySerial = kNoRow;
    // Whether that side's row is the base row with a new key.
    std::array<bool, kSides> moved{};
};

// A serial number as the three folders hold it, and the schedule row it belongs to.
struct SerialIdentity
{
    int row = -1; // index into MatchedRows::rows()
    Versions serials;
};

class MatchedRows
{
public:
    MatchedRows(const TableSet &base, const TableSet &mine, const TableSet &theirs);
    ~MatchedRows();
    MatchedRows(const MatchedRows &) = delete;
    MatchedRows &operator=(const MatchedRows &) = delete;

    const StoredRows &schedule(Side s) const { return *schedule_[size_t(s)]; }
    const StoredRows &serialNumbers(Side s) const { return *serials_[size_t(s)]; }

    // Base rows first, in their order; then orphan keys and rows added, as mine and theirs are read.
    const std::vector<RowIdentity> &rows() const { return rows_; }
    // Grouped by row, in the order of rows().
    const std::vector<SerialIdentity> &serials() const { return serials_list_; }
    // The range of serials() that belongs to row i.
    std::pair<size_t, size_t> serialsOf(int row) const { return {serialStart_[size_t(row)], serialStart_[size_t(row) + 1]}; }
    // The first row of row i's group; a row that shares no key with another is its own.
    int group(int row) const;

    // Store columns, the same in every folder's table.
    const Columns &scheduleKey() const { return scheduleKey_; }
    const Columns &scheduleValues() const { return scheduleValues_; }
    const Columns &serialKey() const { return serialKey_; }
    const Columns &serialNumber() const { return serialNumber_; }
    // A serial number's own values: its number and notes (its key is its row's).
    const Columns &serialValues() const { return serialValues_; }

private:
    struct SerialRef;
    void matchByKey(Side side, const RowIndex &baseKeys);
    void mapSerials(Side side, const RowIndex &ownKeys, const RowIndex &baseKeys);
    void findMoves(Side side);
    void addNewRows(Side side);
    void groupSharedKeys();
    void collectSerials();
    int unite(int a, int b);

    std::array<std::unique_ptr<StoredRows>, kSides> schedule_, serials_;
    Columns scheduleKey_, scheduleValues_, scheduleOther_, serialKey_, serialNumber_, serialValues_;
    std::vector<RowIdentity> rows_;
    size_t baseRows_ = 0;
    std::array<std::vector<int>, kSides> identityOf_; // by schedule row id of each side
    std::array<std::vector<RowId>, kSides> added_;     // rows of mine and theirs under new keys
    std::array<std::vector<SerialRef>, kSides> serialRefs_;
    QHash<QByteArray, int> orphans_;
    // By base row: this side deleted the row but has serial numbers under its key.
    std::array<std::vector<char>, kSides> leftBehind_;
    QHash<QByteArray, int> newRows_;
    std::vector<int> parent_;
    std::vector<SerialIdentity> serials_list_;
    std::vector<size_t> serialStart_;
};

} // namespace tabulon::merge
