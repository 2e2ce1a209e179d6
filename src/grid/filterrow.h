#pragma once
// The filter row's cells turned into a table filter text. A cell holds
//   value            the field equals value (text compares as a whole, letter case ignored)
//   op value         op one of = <> != < > <= >=
//   NULL, NOT NULL   the field is empty / not empty
//   IN (a, b, ...)   NOT IN (...) as well
// and several of these joined with AND or OR. A value is bare text or 'quoted' (a quote inside
// doubled); quote a value that holds the words AND or OR. Numbers must be whole, dates are
// written dd.mm.yyyy. A lookup cell names rows of its list table; it filters on their keys.
#include "memtable/types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace grid {

struct FilterCell
{
    QString title;     // for messages
    QString fieldName; // the field compared; for a lookup cell the data field
    memtable::FieldType type = memtable::FieldType::String;
    QString text;
    // Set for a lookup cell: the keys of the list rows whose name equals a text.
    std::function<QStringList(const QString &)> resolveKeys;
};

// The condition of one cell in the engine's filter language, empty for an empty cell.
// Throws memtable::DbError(FilterSyntax) naming the column and what is wrong.
QString cellCondition(const FilterCell &cell);

// The conditions of all cells joined with AND.
QString buildFilterText(const std::vector<FilterCell> &cells);

// 'text' with quotes doubled.
QString quoted(const QString &text);

} // namespace grid
