/*
 * Keeps distinct entries, newest first, never more than capacity_.
 */
#include "recentlist.h"

namespace tabulon {

void RecentList::add(const QString &entry)
{
    entries_.removeAll(entry);
    entries_.prepend(entry);
    while (entries_.size() > capacity_)
        entries_.removeLast();
}

void RecentList::setEntries(const QStringList &entries)
{
    entries_.clear();
    // The first occurrence of each entry is kept in its given order, and the rest are dropped once
    // capacity is reached.
    for (const QString &e : entries)
        if (!entries_.contains(e) && entries_.size() < capacity_)
            entries_ << e;
}

} // namespace tabulon
