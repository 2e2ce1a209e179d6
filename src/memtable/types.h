#pragma once
// Basic types of the table engine: field types, row ids and cells.
#include <QtGlobal>
#include <climits>

namespace memtable {

enum class FieldType { Guid, Word, Smallint, Date, String };
// Data fields are stored; lookup and calculated fields are computed whenever they are read.
enum class FieldKind { Data, Lookup, Calculated };
enum class TableState { Inactive, Browse, Edit, Insert };
// What a post-error handler asks for: raise the error, end silently, or try the post again.
enum class DataAction { Fail, Abort, Retry };

// A row's stable identity inside its store; it is also its bookmark.
using RowId = quint32;
constexpr RowId kNoRow = 0xFFFFFFFFu;

// One stored value. Text fields hold an id of the store's string pool (0 = empty); integer fields
// hold the number and date fields the Julian day, kNullNumber standing for empty.
using Cell = qint32;
constexpr Cell kNullNumber = INT_MIN;

// Fields an index, a lookup key or a locate may name at most.
constexpr int kMaxKeyFields = 16;

constexpr bool isText(FieldType t) { return t == FieldType::Guid || t == FieldType::String; }
constexpr Cell nullCell(FieldType t) { return isText(t) ? 0 : kNullNumber; }
constexpr bool isNullCell(FieldType t, Cell c) { return c == nullCell(t); }

} // namespace memtable
