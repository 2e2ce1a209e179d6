/*
 * Builds the schedule grid's columns and a sheet that exports the schedule table with them.
 * scheduleGridColumns describes every column: its field, title, editor, footer and, when tables
 * are given, the lookup list its filter draws on. The serial-number column gets its export values
 * from scheduleRowSerials, which reads the vendor-number table once and matches each schedule row
 * by the key fields both tables share. scheduleExportSheet puts these columns on a model over
 * tSchedule and turns the visible ones into an export sheet.
 */
#include "schedulecolumns.h"

#include "data/tableset.h"
#include "grid/gridmodel.h"
#include "memtable/rowstore.h"

#include <QHash>
#include <memory>

namespace tabulon {

using grid::EditorKind;
using grid::FooterKind;
using grid::GridColumn;

namespace {

// A row's key in the fields both tables share, as one text.
struct KeyText
{
    // One field per name in TableSet::scheduleKeyFields(), in that order, looked up by name, so
    // both tables must have every key field.
    std::vector<const memtable::Field *> fields;

    explicit KeyText(const memtable::Table &table)
    {
        for (const QString &name : TableSet::scheduleKeyFields())
            fields.push_back(&table.fieldByName(name));
    }
    QString of(const memtable::Table &table, memtable::RowId row) const
    {
        QString key;
        for (const memtable::Field *f : fields) {
            key += table.valueOf(row, *f).toString();
            // The separator follows every value, so the values ("1", "23") give "1␟23␟" and ("12",
            // "3") give "12␟3␟", two different keys.
            key += u'\x1f';
        }
        return key;
    }
};

} // namespace

std::function<QVariant(memtable::RowId)> scheduleRowSerials(TableSet &tables)
{
    // Read once for the whole sheet: every serial number by its row's key, in the order entered.
    memtable::Table &serials = tables.tVendorNumbers;
    const memtable::Field &number = serials.fieldByName(u"vendor_number");
    const KeyText serialKey(serials);
    // Shared so every copy of the returned function uses the one map built here, without
    // rebuilding or copying it.
    auto byKey = std::make_shared<QHash<QString, QStringList>>();
    // Natural order keeps each key's serials in the order they were entered, which is the order
    // they are joined in.
    for (const memtable::RowId row : serials.store().naturalOrder())
        (*byKey)[serialKey.of(serials, row)] << serials.valueOf(row, number).toString();
    memtable::Table *schedule = &tables.tSchedule;
    // The function holds a pointer to tSchedule, so the TableSet must outlive it.
    return [schedule, byKey, rowKey = KeyText(tables.tSchedule)](memtable::RowId row) -> QVariant {
        // A row id of kNoRow gets an empty value, as does a row whose key has no serials.
        if (row == memtable::kNoRow)
            return {};
        const auto it = byKey->constFind(rowKey.of(*schedule, row));
        // Two serials "A1" and "B2" under one key give "A1; B2".
        return it == byKey->constEnd() ? QVariant() : QVariant(it->join(QStringLiteral("; ")));
    };
}

std::vector<GridColumn> scheduleGridColumns(TableSet *tables)
{
    auto col = [](const char *field, const char *title, int width = 0) {
        return GridColumn::forField(QString::fromLatin1(field), QString::fromUtf8(title), width);
    };
    // Without tables the columns are still built, only with no filter lookups.
    auto lookupFilter = [tables](GridColumn &c, const char *dataField, memtable::Table *list, const char *key,
                                 const char *listField) {
        if (!tables)
            return;
        c.filterLookup = grid::FilterLookup{QString::fromLatin1(dataField), list, QString::fromLatin1(key),
                                            QString::fromLatin1(listField)};
    };
    std::vector<GridColumn> c;

    GridColumn measure = col("MeasureTypeName", "Вид измерений");
    measure.readOnly = true;
    measure.titleButton = false;
    lookupFilter(measure, "mt_id", tables ? &tables->tMeasureTypes : nullptr, "measure_type_id", "measure_type_name");
    c.push_back(measure);

    GridColumn branch = col("ClientBranchName", "Подразделение", 400);
    branch.editor = EditorKind::LookupDropDown;
    branch.dropDownSpecRow = true;
    lookupFilter(branch, "client_branch_id", tables ? &tables->tClientsBranchs : nullptr, "client_branch_id",
                 "client_branch_name");
    c.push_back(branch);

    GridColumn instrument = col("InstrumentName", "Прибор|Наименование", 400);
    instrument.editor = EditorKind::Ellipsis;
    instrument.footer = FooterKind::Count;
    lookupFilter(instrument, "instrument_id", tables ? &tables->tInstLookup : nullptr, "instrument_id", "instrument_name");
    c.push_back(instrument);

    c.push_back(col("CustomInstrumentModel", "Прибор|Модель"));
    c.push_back(col("CustomPrecisionClass", "Прибор|Класс точн."));
    c.push_back(col("CustomLowRange", "Прибор|Нижн. диапазон изм."));
    c.push_back(col("CustomHighRange", "Прибор|Верх. диапазон изм."));

    GridColumn month = col("schedule_month", "М-ц");
    month.editor = EditorKind::PickList;
    // Thirteen choices, 0 through 12.
    for (int m = 0; m <= 12; ++m)
        month.pickList << QString::number(m);
    c.push_back(month);

    GridColumn year = col("schedule_year", "Год");
    year.editor = EditorKind::Spin;
    c.push_back(year);

    c.push_back(col("verification_last_date", "Дата последней поверки"));

    // Computed from the row; hidden until the user shows them (the layout keeps that).
    for (const auto &[field, title] : {std::pair{"DueDate", "Срок поверки"}, std::pair{"DueState", "Состояние"}}) {
        // Both columns are read-only and start hidden.
        GridColumn computed = col(field, title);
        computed.visible = false;
        computed.readOnly = true;
        c.push_back(computed);
    }

    GridColumn perfect = col("count_perfect", "К-во|Рабочих");
    perfect.editor = EditorKind::Spin;
    perfect.footer = FooterKind::Sum;
    c.push_back(perfect);

    GridColumn defective = col("count_defective", "К-во|Неиспр.");
    defective.editor = EditorKind::Spin;
    defective.footer = FooterKind::Sum;
    c.push_back(defective);

    struct LookupColumn
    {
        const char *field, *title, *dataField;
        memtable::Table *list;
        const char *key, *listField;
    };
    // Each of these four becomes a drop-down column with a filter over its list, built the same
    // way in the loop below.
    const LookupColumn lookups[] = {
        {"SICategoryName", "Категория СИ", "si_category_id", tables ? &tables->tSICategories : nullptr, "si_category_id",
         "si_category_name"},
        {"ServicePlaceName", "Оборудование", "service_place_id", tables ? &tables->tServicePlaces : nullptr,
         "service_place_id", "service_place_name"},
        {"ServiceName", "Вид работ", "service_id", tables ? &tables->tServices : nullptr, "service_id", "service_name"},
        {"MaintenanceName", "Сфера ГМК", "maintenance_type_id", tables ? &tables->tMaintenanceTypes : nullptr,
         "maintenance_type_id", "maintenance_type_name"},
    };
    for (const LookupColumn &l : lookups) {
        GridColumn g = col(l.field, l.title);
        g.editor = EditorKind::LookupDropDown;
        lookupFilter(g, l.dataField, l.list, l.key, l.listField);
        c.push_back(g);
    }

    GridColumn serials = col("vendor_numbers", "Заводские номера");
    serials.editor = EditorKind::Ellipsis;
    // The export values come from a factory, so the serials are read only when an export asks for
    // them, and only when tables are given.
    if (tables)
        serials.exportValues = [tables] { return scheduleRowSerials(*tables); };
    c.push_back(serials);

    c.push_back(col("notes", "Примечание"));
    return c;
}

grid::GridSheet scheduleExportSheet(TableSet &tables)
{
    grid::GridModel model;
    model.setTable(&tables.tSchedule);
    model.setColumns(scheduleGridColumns(&tables));
    // Only visible columns, in model order, go to the sheet; with the columns built here, DueDate
    // and DueState stay hidden and are left out.
    std::vector<int> order;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.columns()[size_t(c)].visible)
            order.push_back(c);
    return grid::sheetFromModel(model, order, {}, grid::SheetUse::Export);
}

} // namespace tabulon
