#pragma once
// The recently used data folders: newest first, an entry already listed moves to the top, and
// past the capacity the oldest goes.
#include <QStringList>

namespace tabulon {

class RecentList
{
public:
    explicit RecentList(int capacity = 4) : capacity_(capacity) {}
    void add(const QString &entry);
    void setEntries(const QStringList &entries);
    const QStringList &entries() const { return entries_; }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    QStringList entries_;
};

} // namespace tabulon
