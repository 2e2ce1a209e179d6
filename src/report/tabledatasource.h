#pragma once
// Our tables as report data sets: each table under the names it is given (the report data sets
// "Data", "Measure", "VendorNumbers" and every table under its own component name). The tables'
// own master/detail links decide which rows a data set shows while its master moves.
#include "dataset.h"

#include <memory>
#include <vector>

namespace memtable {
class Table;
}

namespace tabulon::report {

class TableDataSet : public ReportDataSet
{
public:
    explicit TableDataSet(memtable::Table &table) : table_(table) {}
    memtable::Table &table() const { return table_; }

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

private:
    memtable::Table &table_;
    QString label_;
};

class TableDataSource : public ReportDataSource
{
public:
    // Makes table readable as name; a later name for the same table shares its data set.
    // label is what the user calls it (kept when empty).
    void addTable(const QString &name, memtable::Table *table, const QString &label = {});
    ReportDataSet *dataSet(QStringView name) override;
    QStringList dataSetNames() const override;

private:
    struct Entry
    {
        QString name;
        TableDataSet *set;
    };
    std::vector<Entry> names_;
    std::vector<std::unique_ptr<TableDataSet>> sets_;
};

} // namespace tabulon::report
