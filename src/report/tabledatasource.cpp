#include "tabledatasource.h"

#include "memtable/table.h"

#include <QDate>

namespace tabulon::report {

QStringList TableDataSet::fieldNames() const
{
    QStringList out;
    for (int i = 0; i < table_.fieldCount(); ++i)
        out << table_.field(i).name();
    return out;
}

QString TableDataSet::fieldLabel(int field) const
{
    if (field < 0 || field >= table_.fieldCount())
        return {};
    const memtable::Field &f = table_.field(field);
    if (!f.displayLabel().isEmpty())
        return f.displayLabel();
    // A code with no caption of its own is named after the lookup that reads it.
    for (int i = 0; i < table_.fieldCount(); ++i) {
        const memtable::Field &lookup = table_.field(i);
        if (lookup.isLookup() && !lookup.displayLabel().isEmpty() && lookup.keyFields().compare(f.name(), Qt::CaseInsensitive) == 0)
            return lookup.displayLabel() + QStringLiteral(" (код)");
    }
    return {};
}

int TableDataSet::fieldIndex(QStringView name) const
{
    const memtable::Field *f = table_.findField(name);
    return f ? f->index() : -1;
}

QString TableDataSet::text(int field)
{
    if (field < 0 || field >= table_.fieldCount() || !table_.isActive() || table_.recordCount() == 0)
        return {};
    return table_.field(field).asString();
}

void TableDataSet::first()
{
    if (table_.isActive())
        table_.first();
}

void TableDataSet::next()
{
    if (table_.isActive())
        table_.next();
}

bool TableDataSet::eof() { return !table_.isActive() || table_.eof(); }

qint64 TableDataSet::saveCursor() { return table_.isActive() ? qint64(table_.bookmark()) : -1; }

void TableDataSet::restoreCursor(qint64 cursor)
{
    if (!table_.isActive())
        return;
    const auto row = memtable::RowId(cursor);
    if (cursor >= 0 && table_.bookmarkValid(row))
        table_.gotoBookmark(row);
}

void TableDataSet::beginReading() { table_.disableControls(); }

void TableDataSet::endReading() { table_.enableControls(); }

void TableDataSource::addTable(const QString &name, memtable::Table *table, const QString &label)
{
    if (!table)
        return;
    TableDataSet *set = nullptr;
    for (const auto &s : sets_)
        if (&s->table() == table)
            set = s.get();
    if (!set) {
        sets_.push_back(std::make_unique<TableDataSet>(*table));
        set = sets_.back().get();
    }
    if (!label.isEmpty())
        set->setLabel(label);
    for (Entry &e : names_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.set = set;
            return;
        }
    names_.push_back({name, set});
}

ReportDataSet *TableDataSource::dataSet(QStringView name)
{
    for (const Entry &e : names_)
        if (name.compare(e.name, Qt::CaseInsensitive) == 0)
            return e.set;
    return nullptr;
}

QStringList TableDataSource::dataSetNames() const
{
    QStringList out;
    for (const Entry &e : names_)
        out << e.name;
    return out;
}

} // namespace tabulon::report
