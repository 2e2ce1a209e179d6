#pragma once
// What a row read from a file takes besides the file's own values: the load-time work of the
// rules of a layer above the data (the schedule's), handed to the reader of each table file
// through LoadRules. The rules a user's edits run under stand aside meanwhile.
#include <functional>
#include <utility>
#include <vector>

namespace memtable {
class Field;
class Table;
} // namespace memtable

namespace tabulon {

struct RowSteps
{
    // Each runs right after the file's value of its field was stored in the row (a column left
    // empty stores nothing and runs nothing). Columns are read in the file's order: a value a
    // later column gives replaces what the step set, the step replaces what an earlier one gave.
    std::vector<std::pair<const memtable::Field *, std::function<void()>>> afterValue;
    // Runs once the row's last value was read, before the row is posted.
    std::function<void()> beforePost;
};

// The load-time side of the rules a document's tables follow (installed by the layer that owns
// them: ScheduleDocument). Loading mode (Document::setLoading) starts and ends it.
class LoadRules
{
public:
    virtual ~LoadRules() = default;
    // Rows are about to be read from files: the rules of edits stand aside until loadingEnded.
    virtual void loadingStarted() = 0;
    virtual void loadingEnded() = 0;
    // What each row of table read from a file takes.
    virtual RowSteps rowSteps(const memtable::Table &table) = 0;
};

} // namespace tabulon
