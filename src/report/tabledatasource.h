#pragma once
// Our tables as report data sets: each table under the names it is given (the report data sets
// "Data", "Measure", "VendorNumbers" and every table under its own component name). A data set
// reads a cursor of its own over the table's rows, so that preparing a report never moves or
// re-links what the windows show. The cursors are linked as their tables are; a link that only
// the reports need (the schedule by measurement kind) is set on the cursors.
#include "dataset.h"

#include <memory>
#include <vector>

namespace memtable {
class Table;
}

namespace tabulon::report {

class TableDataSource;

class TableDataSet : public ReportDataSet
{
public:
    TableDataSet(memtable::Table &table, TableDataSource &source);
    ~TableDataSet() override;
    memtable::Table &table() const { return table_; }
    // The cursor the reports read: the table's fields over the same rows.
    memtable::Table &cursor() const { return *cursor_; }

    QString label() const override { return label_; }
    void setLabel(const QString &label) { label_ = label; }
    QStringList fieldNames() const override;
    QString fieldLabel(int field) const override;
    int fieldIndex(QStringView name) const override;
    QString text(int field) override;
    void first() override;
    void next() override;
    bool eof() override;
    qint64 saveCursor() override;
    void restoreCursor(qint64 cursor) override;
    void beginReading() override;
    void endReading() override;

    // Opens the cursor while its table is open; with follow, takes the table's order, filter and
    // current row.
    memtable::Table &ready(bool follow = false);

private:

    memtable::Table &table_;
    TableDataSource &source_;
    std::unique_ptr<memtable::Table> cursor_;
    QString label_;
};

class TableDataSource : public ReportDataSource
{
public:
    // Makes table readable as name; a later name for the same table shares its data set.
    // label is what the user calls it (kept when empty).
    void addTable(const QString &name, memtable::Table *table, const QString &label = {});
    // Makes a data set that is no table readable as name (the source does not own it): rows the
    // source computes, such as the schedule's rows falling due.
    void addDataSet(const QString &name, ReportDataSet *set);
    ReportDataSet *dataSet(QStringView name) override;
    QStringList dataSetNames() const override;
    // The cursor that the data set of name reads (a name given to addTable or a table's own
    // name), open while its table is, or nullptr.
    memtable::Table *cursor(QStringView name);
    // The data set whose cursor is cursor, or nullptr.
    TableDataSet *setOf(const memtable::Table *cursor) const;

private:
    struct Entry
    {
        QString name;
        ReportDataSet *set;
        TableDataSet *table; // set, when it reads a table; else nullptr
    };
    std::vector<Entry> names_;
    std::vector<std::unique_ptr<TableDataSet>> sets_;
};

} // namespace tabulon::report
