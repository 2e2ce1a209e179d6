#pragma once
// What loading a folder left out: each skipped row with its file, line and reason, and a
// config.ini value that could not be used. Loading goes on; the user sees the list afterwards.
#include <QString>
#include <vector>

namespace tabulon {

struct LoadProblem
{
    QString file;  // file name within the folder
    int line = 0;  // 1-based line number, 0 when the problem has no line
    QString reason;
};

class LoadReport
{
public:
    void add(QString file, int line, QString reason)
    {
        problems_.push_back(LoadProblem{std::move(file), line, std::move(reason)});
    }
    bool isEmpty() const { return problems_.empty(); }
    const std::vector<LoadProblem> &problems() const { return problems_; }
    void clear() { problems_.clear(); }
    // One line per problem: "file, строка N: reason".
    QString text() const;

private:
    std::vector<LoadProblem> problems_;
};

} // namespace tabulon
