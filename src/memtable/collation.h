#pragma once
// Russian collation for everything the tables sort and filter.
#include <QCollatorSortKey>
#include <QString>

namespace memtable::Collation {

int compare(QStringView a, QStringView b);             // case-sensitive, for ordering
int compareIgnoreCase(QStringView a, QStringView b);   // for filter expressions
QCollatorSortKey sortKey(const QString &text);

} // namespace memtable::Collation
