#pragma once
// What loading a folder left out: each skipped row with its file, line and reason, a file that
// could not be read, a column whose values were dropped, a config.ini value that could not be
// used; and notes that lose nothing (a file converted from another encoding). Loading goes on; the
// user sees the list afterwards. The list is bounded: a file of junk lines must not cost memory
// or time beyond its size, so only the first entries are kept and the rest are counted.
#include <QString>
#include <vector>

namespace tabulon {

struct LoadProblem
{
    QString file;  // file name within the folder
    int line = 0;  // 1-based line number, 0 when the problem has no line
    QString reason;
    bool loss = true; // false for a note: nothing of the file was lost
};

class LoadReport
{
public:
    static constexpr size_t kMaxListed = 1000;

    // Something of the folder was not loaded.
    void add(QString file, int line, QString reason) { push(std::move(file), line, std::move(reason), true); }
    // Something the user should know that loses nothing.
    void addNote(QString file, int line, QString reason) { push(std::move(file), line, std::move(reason), false); }

    bool isEmpty() const { return count_ == 0; }
    // Whether anything of the folder was not loaded.
    bool hasLoss() const { return losses_ > 0; }
    // Every entry, also those beyond the listed ones.
    size_t count() const { return count_; }
    size_t lossCount() const { return losses_; }
    // The first kMaxListed entries, and every entry about a whole file (line 0) after them: a
    // file not read must never hide behind the rows of another.
    const std::vector<LoadProblem> &problems() const { return problems_; }
    void clear();
    // One line per listed entry, "file, строка N: reason", then how many more there were.
    QString text() const;

private:
    void push(QString file, int line, QString reason, bool loss);

    std::vector<LoadProblem> problems_;
    size_t count_ = 0;
    size_t losses_ = 0;
};

} // namespace tabulon
