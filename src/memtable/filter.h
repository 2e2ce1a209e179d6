#pragma once
// Filter texts of the tables: comparisons of a field with a value (=, <>, <, >, <=, >=),
// IS [NOT] NULL, [NOT] IN (...), joined with AND, OR, NOT and parentheses. Text compares
// case-insensitively and as a whole (no wildcards). Field names may stand in [brackets];
// values are 'quoted' text (a doubled quote inside) or numbers; dates are written dd.MM.yyyy.
#include "types.h"

#include <QString>
#include <memory>

namespace memtable {

class Table;

class FilterExpression
{
public:
    virtual ~FilterExpression() = default;
    // Throws DbError(FilterSyntax) naming what is wrong and where.
    static std::unique_ptr<FilterExpression> parse(const QString &text, const Table &table);
    virtual bool matches(const Table &table, const Cell *row) const = 0;
};

} // namespace memtable
