#include "tabledatasource.h"

#include "memtable/table.h"

#include <QDate>

namespace tabulon::report {

using memtable::Field;
using memtable::Table;

TableDataSet::TableDataSet(Table &table, TableDataSource &source) : table_(table), source_(source), cursor_(std::make_unique<Table>(table.name()))
{
    // The same fields in the same order: the data fields then sit in the store's columns, and a
    // lookup may key on a field defined before it.
    for (int i = 0; i < table.fieldCount(); ++i) {
        const Field &f = table.field(i);
        Field *copy = nullptr;
        if (f.isLookup()) {
            copy = &cursor_->addLookupField(f.name(), f.type(), f.size(), f.keyFields(), *f.lookupTable(),
                                            f.lookupKeyFields(), f.lookupResultField());
        } else if (f.isCalculated()) {
            // The rules may set or replace the computation at any time: ask the table's field.
            copy = &cursor_->addCalculatedField(f.name(), f.type(), f.size());
            copy->setCompute([&f](const Table &, const memtable::Cell *row) {
                return f.compute() ? f.compute()(f.table(), row) : QVariant();
            });
        } else {
            copy = &cursor_->addField(f.name(), f.type(), f.size());
        }
        copy->setRequired(f.required()).setVisible(f.visible()).setDisplayLabel(f.displayLabel());
        copy->setRange(f.minValue(), f.maxValue());
    }
    // A second cursor shares its owner's rows: this one joins the owner.
    cursor_->attachTo(table.attachedTo() ? *table.attachedTo() : table);
    cursor_->setReadOnly(true);
}

TableDataSet::~TableDataSet() = default;

Table &TableDataSet::ready(bool follow)
{
    Table &c = *cursor_;
    if (!table_.isActive())
        return c;
    const bool opening = !c.isActive();
    if (opening)
        c.open();
    if (!follow && !opening)
        return c;
    // A detail follows after its master does: the rows it shows depend on the master's row.
    if (TableDataSet *master = source_.setOf(c.master()))
        master->ready(true);
    if (c.indexName() != table_.indexName())
        c.setIndexName(table_.indexName());
    if (c.sortFields() != table_.sortFields() || c.sortDescFields() != table_.sortDescFields())
        c.setSortOrder(table_.sortFields(), table_.sortDescFields());
    if (c.filterText() != table_.filterText())
        c.setFilterText(table_.filterText());
    if (c.filtered() != table_.filtered())
        c.setFiltered(table_.filtered());
    const memtable::RowId row = table_.bookmark();
    // The rows under the links first: a row is looked for among them, not in the whole order.
    if (c.recordCount() > 0 && c.bookmarkValid(row))
        c.gotoBookmark(row);
    return c;
}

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
    Table &c = ready();
    if (field < 0 || field >= c.fieldCount() || !c.isActive() || c.recordCount() == 0)
        return {};
    return c.field(field).asString();
}

void TableDataSet::first()
{
    if (Table &c = ready(); c.isActive())
        c.first();
}

void TableDataSet::next()
{
    if (Table &c = ready(); c.isActive())
        c.next();
}

bool TableDataSet::eof()
{
    Table &c = ready();
    return !c.isActive() || c.eof();
}

qint64 TableDataSet::saveCursor()
{
    Table &c = ready();
    return c.isActive() ? qint64(c.bookmark()) : -1;
}

void TableDataSet::restoreCursor(qint64 cursor)
{
    Table &c = ready();
    if (!c.isActive())
        return;
    const auto row = memtable::RowId(cursor);
    if (cursor >= 0 && c.bookmarkValid(row))
        c.gotoBookmark(row);
}

void TableDataSet::beginReading() { ready(true); }

void TableDataSet::endReading() {}

void TableDataSource::addTable(const QString &name, memtable::Table *table, const QString &label)
{
    if (!table)
        return;
    TableDataSet *set = nullptr;
    for (const auto &s : sets_)
        if (&s->table() == table)
            set = s.get();
    if (!set) {
        sets_.push_back(std::make_unique<TableDataSet>(*table, *this));
        set = sets_.back().get();
        // The new cursor follows its table's master, and the cursors of its table's details
        // follow it: through the master's cursor when the master is read too.
        auto cursorOf = [this](Table *t) -> Table * {
            for (const auto &s : sets_)
                if (&s->table() == t)
                    return &s->cursor();
            return t;
        };
        for (const auto &s : sets_)
            if (Table *m = s->table().master(); m && (s.get() == set || m == table))
                s->cursor().setMaster(cursorOf(m), s->table().masterFields(), s->table().detailFields());
    }
    if (!label.isEmpty())
        set->setLabel(label);
    for (Entry &e : names_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.set = e.table = set;
            return;
        }
    names_.push_back({name, set, set});
}

void TableDataSource::addDataSet(const QString &name, ReportDataSet *set)
{
    if (!set)
        return;
    for (Entry &e : names_)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.set = set;
            e.table = nullptr;
            return;
        }
    names_.push_back({name, set, nullptr});
}

ReportDataSet *TableDataSource::dataSet(QStringView name)
{
    for (const Entry &e : names_)
        if (name.compare(e.name, Qt::CaseInsensitive) == 0)
            return e.set;
    return nullptr;
}

Table *TableDataSource::cursor(QStringView name)
{
    for (const Entry &e : names_)
        if (name.compare(e.name, Qt::CaseInsensitive) == 0)
            return e.table ? &e.table->ready() : nullptr;
    for (const auto &s : sets_)
        if (name.compare(s->table().name(), Qt::CaseInsensitive) == 0)
            return &s->ready();
    return nullptr;
}

TableDataSet *TableDataSource::setOf(const Table *cursor) const
{
    for (const auto &s : sets_)
        if (&s->cursor() == cursor)
            return s.get();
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
