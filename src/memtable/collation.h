#pragma once
// Russian collation for everything the tables sort and filter.
#include <QCollatorSortKey>
#include <QString>

namespace memtable::Collation {

int compare(QStringView a, QStringView b);             // case-sensitive, for ordering
int compareIgnoreCase(QStringView a, QStringView b);   // for filter expressions
QCollatorSortKey sortKey(const QString &text);
// As a reader sorts a printed list: letter case aside, digits inside a text as numbers («ШЦ-2»
// before «ШЦ-10»).
QCollatorSortKey readersSortKey(const QString &text);

} // namespace memtable::Collation
