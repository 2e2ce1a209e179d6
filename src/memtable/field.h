#pragma once
// A column of a table: a data field (stored), a lookup field (computed from another table) or a
// calculated field (computed from the row by a function the table's user gives).
// Value accessors work on the table's current row, or on its edit buffer while it is edited.
#include "types.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace memtable {

class RowStore;
class Table;

class Field
{
public:
    Field(Table &table, QString name, FieldType type, int size, FieldKind kind);
    ~Field();

    Table &table() const { return *table_; }
    const QString &name() const { return name_; }
    FieldType type() const { return type_; }
    FieldKind kind() const { return kind_; }
    bool isLookup() const { return kind_ == FieldKind::Lookup; }
    bool isCalculated() const { return kind_ == FieldKind::Calculated; }
    // Held in the row store and written to table files; lookup and calculated fields are not.
    bool isStored() const { return kind_ == FieldKind::Data; }
    // Characters a text field holds at most.
    int size() const { return size_; }
    int index() const { return index_; }
    // Column in the row store, -1 for a lookup field.
    int dataIndex() const { return dataIndex_; }

    bool required() const { return required_; }
    Field &setRequired(bool on) { required_ = on; return *this; }
    bool visible() const { return visible_; }
    Field &setVisible(bool on) { visible_ = on; return *this; }
    const QString &displayLabel() const { return label_; }
    Field &setDisplayLabel(QString label) { label_ = std::move(label); return *this; }
    // The label, or the field name when there is none.
    const QString &displayName() const { return label_.isEmpty() ? name_ : label_; }
    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    // A narrower range for an integer field (a month 0..12).
    Field &setRange(int min, int max) { min_ = min; max_ = max; return *this; }

    // Lookup definition: the row's key fields (';'-separated), the table looked in, its key
    // fields and the field whose value is shown.
    const QString &keyFields() const { return keyFields_; }
    Table *lookupTable() const { return lookupTable_; }
    const QString &lookupKeyFields() const { return lookupKeyFields_; }
    const QString &lookupResultField() const { return lookupResult_; }

    // A calculated field's value for a row: a QString, an int or a QDate of the field's type, or
    // an invalid QVariant for empty. It reads the row through Table::valueIn and may be set or
    // replaced at any time; without one the field is empty.
    using Compute = std::function<QVariant(const Table &table, const Cell *row)>;
    Field &setCompute(Compute compute) { compute_ = std::move(compute); return *this; }
    const Compute &compute() const { return compute_; }

    // Values of the current row.
    bool isNull() const;
    QVariant value() const;           // null QVariant when empty; QString, int or QDate
    QString asString() const;         // dates as dd.MM.yyyy, numbers in decimal
    qint64 asInteger() const;         // 0 when empty
    QDate asDate() const;
    // The value stored for the row before the current edit; while inserting, the new value.
    QVariant oldValue() const;

    void setValue(const QVariant &value);  // null or empty text clears
    void setAsString(const QString &text); // parsed for number and date fields
    void setAsInteger(qint64 value);
    void setAsDate(const QDate &date);
    void clear();
    // Sets the value from Windows-1251 bytes read from a table file.
    void setFromFileText(QByteArrayView bytes);
    // The same as setValue(source.value()) for a field of any table; text goes over as bytes,
    // not through QVariant and QString (a rule copies catalogue values into every row read).
    void setFrom(const Field &source);

    // Runs after a data field's value was set (the lookups then already show the new value).
    std::function<void(Field &)> onChange;

private:
    friend class Table;
    Table *table_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    int index_ = -1;
    int dataIndex_ = -1;
    bool required_ = false;
    bool visible_ = true;
    QString label_;
    int min_ = 0;
    int max_ = 0;
    QString keyFields_;
    Table *lookupTable_ = nullptr;
    QString lookupKeyFields_;
    QString lookupResult_;
    // Resolved when the table opens.
    std::vector<const Field *> keyFieldRefs_;
    std::vector<int> lookupKeyCols_;
    const Field *resultRef_ = nullptr;
    Compute compute_;
    // Where the texts a calculated field gives are interned, so that they compare and sort as
    // stored text does; a handful of distinct texts in practice.
    mutable std::unique_ptr<RowStore> computedValues_;
    // The text this field took last from a file, as an id of its store's pool: the rows of a
    // file repeat a column's value row after row, and comparing with it is cheaper than hashing.
    // Trusted only while the pool keeps the generation it came from: after a reload the same id
    // may name another text, one that was never checked for this field.
    mutable qint32 lastText_ = 0;
    mutable quint64 lastTextGeneration_ = 0;
};

} // namespace memtable
