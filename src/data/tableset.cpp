/*
 * Builds the program's in-memory tables: the catalogues, the schedule, the serial numbers of its
 * units, their verification records and a one-row settings table. The constructor defines every
 * table's fields, lookups, indexes and master links, maps each folder file name to its table and
 * opens all tables but the three that hold folder data. The schedule's seven key fields run
 * through all three folder tables. The serial numbers add vendor_number to them, the records add
 * date and certificate, and each table is linked as the detail of the one before. Lookups by
 * instrument read through tInstLookup, not through tInstruments, which follows its current group.
 */
#include "tableset.h"

namespace tabulon {

using memtable::FieldType;
using memtable::IndexDef;

// Writes the folder's year and client into tSetup, which holds at most one row: the first row is
// edited, or a row is inserted when the table is empty. first() comes before the test so that
// edit() acts on that first row and not on wherever the cursor was left.
void TableSet::setFolderSettings(int year, const QString &client)
{
    Table &setup = tSetup;
    setup.first();
    if (setup.isEmpty())
        setup.insert();
    else
        setup.edit();
    // If a setter or post() throws, cancel() drops the pending insert or edit before the exception
    // goes on, so tSetup is never left in an edit state that the next call would run into.
    try {
        setup.fieldByName(u"year").setAsInteger(year);
        setup.fieldByName(u"client_name").setAsString(client);
        setup.post();
    } catch (...) {
        setup.cancel();
        throw;
    }
}

// The seven fields that identify a schedule row. They form the unique index tScheduleIndex2, so
// two rows with equal values in all seven cannot both be stored. They are also the fields through
// which serial numbers are linked to their schedule row.
const QStringList &TableSet::scheduleKeyFields()
{
    // A function-local static, built once on the first call; every caller gets the same list, in
    // this order.
    static const QStringList keys{
        QStringLiteral("client_branch_id"), QStringLiteral("instrument_id"),
        QStringLiteral("schedule_month"),   QStringLiteral("maintenance_type_id"),
        QStringLiteral("si_category_id"),   QStringLiteral("service_id"),
        QStringLiteral("service_place_id")};
    return keys;
}

// The schedule key plus vendor_number: eight names that identify one unit. Because the list is
// built from scheduleKeyFields(), its first seven names always match the schedule key in the same
// order. The master links and the verification index rely on that shared prefix.
const QStringList &TableSet::unitKeyFields()
{
    static const QStringList keys = scheduleKeyFields() + QStringList{QStringLiteral("vendor_number")};
    return keys;
}

// The catalogues are defined first, so the lookups that defineSchedule adds name tables whose
// fields already exist. defineVerifications repeats the key of the table defineVendorNumbers
// builds.
TableSet::TableSet()
{
    defineCatalogues();
    defineSchedule();
    defineVendorNumbers();
    defineVerifications();

    // tSetup has two fields only; setFolderSettings fills both, and year is a Word like the other
    // year-free counters.
    tSetup.addField(QStringLiteral("client_name"), FieldType::String, 255);
    tSetup.addField(QStringLiteral("year"), FieldType::Word);
    // The settings come from config.ini, which is not a table file: its values load as written.
    tSetup.setDelimitersAllowed(true);

    // Each file a folder holds and the table it loads into. tInstLookup and tSetup have no entry:
    // the first is a second cursor over tInstruments, the second comes from config.ini.
    stored_ = {
        {QStringLiteral("measure_types.txt"), &tMeasureTypes},
        {QStringLiteral("instrument_categories.txt"), &tInstrumentCategories},
        {QStringLiteral("instruments.txt"), &tInstruments},
        {QStringLiteral("maintenance_types.txt"), &tMaintenanceTypes},
        {QStringLiteral("service_places.txt"), &tServicePlaces},
        {QStringLiteral("si_categories.txt"), &tSICategories},
        {QStringLiteral("clients_branchs.txt"), &tClientsBranchs},
        {QStringLiteral("services.txt"), &tServices},
        {QStringLiteral("schedule.txt"), &tSchedule},
        {QStringLiteral("vendor_numbers.txt"), &tVendorNumbers},
        {QStringLiteral("verifications.txt"), &tVerifications, true},
    };

    // Everything but the schedule, its serial numbers and their records is open from the start; those open
    // when a folder is read, which is how the program tells that a folder is loaded.
    for (Table *t : {&tMeasureTypes, &tInstrumentCategories, &tInstruments, &tInstLookup,
                     &tMaintenanceTypes, &tServicePlaces, &tSICategories, &tClientsBranchs,
                     &tServices, &tSetup})
        t->open();
}

// Catalogues read from the folder: measure types, instrument groups and instruments, maintenance
// types, service places, SI categories, client branches and services.
void TableSet::defineCatalogues()
{
    tMeasureTypes.addField(QStringLiteral("measure_type_id"), FieldType::Guid);
    tMeasureTypes.addField(QStringLiteral("measure_number"), FieldType::Word);
    tMeasureTypes.addField(QStringLiteral("measure_type_name"), FieldType::String, 50);
    // A non-unique index on measure_number, made the current one, so several measure types may
    // share a number.
    tMeasureTypes.addIndex(IndexDef{QStringLiteral("tMeasureTypesIndex1"), {QStringLiteral("measure_number")}, {}, false});
    tMeasureTypes.setIndexName(QStringLiteral("tMeasureTypesIndex1"));
    tMeasureTypes.setReadOnly(true);

    tInstrumentCategories.addField(QStringLiteral("measure_type_id"), FieldType::Guid);
    tInstrumentCategories.addField(QStringLiteral("instrument_category_id"), FieldType::Guid);
    // MeasureName and MeasureNumber take the row of tMeasureTypes whose measure_type_id equals
    // this group's measure_type_id and show its name and its number.
    tInstrumentCategories
        .addLookupField(QStringLiteral("MeasureName"), FieldType::String, 50, QStringLiteral("measure_type_id"),
                        tMeasureTypes, QStringLiteral("measure_type_id"), QStringLiteral("measure_type_name"))
        .setDisplayLabel(QStringLiteral("Вид измерения|Наименоване"));
    tInstrumentCategories
        .addLookupField(QStringLiteral("MeasureNumber"), FieldType::Word, 0, QStringLiteral("measure_type_id"),
                        tMeasureTypes, QStringLiteral("measure_type_id"), QStringLiteral("measure_number"))
        .setDisplayLabel(QStringLiteral("Вид измерения|Номер"));
    tInstrumentCategories.addField(QStringLiteral("instrument_category_name"), FieldType::String, 70)
        .setDisplayLabel(QStringLiteral("Группа"));
    tInstrumentCategories.setReadOnly(true);
    tInstrumentCategories.setFiltered(true);

    tInstruments.addField(QStringLiteral("instrument_category_id"), FieldType::Guid);
    tInstruments.addField(QStringLiteral("instrument_id"), FieldType::Guid);
    tInstruments.addField(QStringLiteral("instrument_name"), FieldType::String, 255).setDisplayLabel(QStringLiteral("Прибор|Наименование"));
    tInstruments.addField(QStringLiteral("instrument_model"), FieldType::String, 255).setDisplayLabel(QStringLiteral("Прибор|Модель"));
    tInstruments.addField(QStringLiteral("check_period"), FieldType::Word).setDisplayLabel(QStringLiteral("Межпов-й интервал"));
    tInstruments.addField(QStringLiteral("precision_class"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Класс точности"));
    tInstruments.addField(QStringLiteral("low_range"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Диапазон измерений|Нижний"));
    tInstruments.addField(QStringLiteral("high_range"), FieldType::String, 20).setDisplayLabel(QStringLiteral("Диапазон измерений|Верхний"));
    tInstruments.addField(QStringLiteral("unit"), FieldType::String, 10).setDisplayLabel(QStringLiteral("Диапазон измерений|Ед. изм."));
    tInstruments.addIndex(IndexDef{QStringLiteral("tInstrumentsIndex1"), {QStringLiteral("instrument_category_id")}, {}, false});
    tInstruments.setIndexName(QStringLiteral("tInstrumentsIndex1"));
    // Instruments are the detail of instrument groups through instrument_category_id, which is
    // also the field of their current index, so this cursor shows the instruments of the current
    // group only.
    tInstruments.setMaster(&tInstrumentCategories, {QStringLiteral("instrument_category_id")});
    tInstruments.setReadOnly(true);
    tInstruments.setFiltered(true);

    // The second cursor: every instrument whatever group is current; lookups by instrument go here.
    tInstLookup.attachTo(tInstruments);
    // Every field of the second cursor gets an empty display label; the labels set on tInstruments
    // above stay on tInstruments.
    for (int i = 0; i < tInstLookup.fieldCount(); ++i)
        tInstLookup.field(i).setDisplayLabel(QString());

    tMaintenanceTypes.addField(QStringLiteral("maintenance_type_id"), FieldType::Guid);
    tMaintenanceTypes.addField(QStringLiteral("maintenance_type_name"), FieldType::String, 70);

    tServicePlaces.addField(QStringLiteral("service_place_id"), FieldType::Guid);
    tServicePlaces.addField(QStringLiteral("service_place_name"), FieldType::String, 30);

    tSICategories.addField(QStringLiteral("si_category_id"), FieldType::Guid);
    tSICategories.addField(QStringLiteral("si_category_name"), FieldType::String, 30);

    tClientsBranchs.addField(QStringLiteral("client_branch_id"), FieldType::Guid);
    tClientsBranchs.addField(QStringLiteral("client_branch_name"), FieldType::String, 255);
    tClientsBranchs.setReadOnly(true);

    // Both service fields are required; service_id is hidden, and the name is what the user sees
    // and enters.
    tServices.addField(QStringLiteral("service_name"), FieldType::String, 30).setRequired(true).setDisplayLabel(QStringLiteral("Вид работ"));
    tServices.addField(QStringLiteral("service_id"), FieldType::Guid).setRequired(true).setVisible(false);
}

// The schedule: stored fields and lookups that show the names behind its ids. The helper data adds
// a stored field, and lookup adds a field filled from another table by matching a key. Both take
// the required flag, the visible flag and the label in that order.
void TableSet::defineSchedule()
{
    Table &t = tSchedule;
    auto data = [&](const char *name, FieldType type, int size, bool required, bool visible, const QString &label = {}) -> memtable::Field & {
        return t.addField(QString::fromLatin1(name), type, size).setRequired(required).setVisible(visible).setDisplayLabel(label);
    };
    auto lookup = [&](const char *name, FieldType type, int size, bool required, bool visible, const QString &label,
                      Table &in, const char *key, const char *lookupKey, const char *result) -> memtable::Field & {
        return t.addLookupField(QString::fromLatin1(name), type, size, QString::fromLatin1(key), in,
                                QString::fromLatin1(lookupKey), QString::fromLatin1(result))
            .setRequired(required).setVisible(visible).setDisplayLabel(label);
    };
    data("maintenance_type_id", FieldType::Guid, 0, false, false);
    data("service_place_id", FieldType::Guid, 0, true, false);
    data("client_branch_id", FieldType::Guid, 0, false, false);
    data("instrument_id", FieldType::Guid, 0, true, false);
    // setRange(0, 12) gives the month's bounds; the same bounds appear on schedule_month in the
    // serial-number and verification tables.
    data("schedule_month", FieldType::Word, 0, true, true, QStringLiteral("М-ц")).setRange(0, 12);
    data("schedule_year", FieldType::Smallint, 0, true, true, QStringLiteral("Год"));
    data("count_perfect", FieldType::Word, 0, true, true, QStringLiteral("К-во|Рабочих"));
    data("count_defective", FieldType::Smallint, 0, false, true, QStringLiteral("К-во|Неиспр."));
    data("si_category_id", FieldType::Guid, 0, true, false);
    data("service_id", FieldType::Guid, 0, false, false);
    // The instrument's name, model, class, ranges, period and unit come through tInstLookup, so
    // they resolve whatever instrument group tInstruments currently shows.
    lookup("InstrumentName", FieldType::String, 255, true, true, QStringLiteral("Прибор|Наименование"), tInstLookup, "instrument_id", "instrument_id", "instrument_name");
    lookup("InstrumentModel", FieldType::String, 255, false, true, QStringLiteral("Прибор|Модель"), tInstLookup, "instrument_id", "instrument_id", "instrument_model");
    lookup("SICategoryName", FieldType::String, 30, true, true, QStringLiteral("Категория СИ"), tSICategories, "si_category_id", "si_category_id", "si_category_name");
    // A hidden lookup that gives the row's instrument group. measure_type_id further down is keyed
    // on it, which takes instrument, then group, then measure type.
    lookup("instrument_category_id", FieldType::String, 38, false, false, QString(), tInstLookup, "instrument_id", "instrument_id", "instrument_category_id");
    lookup("ClientBranchName", FieldType::String, 255, false, true, QStringLiteral("Подразделение"), tClientsBranchs, "client_branch_id", "client_branch_id", "client_branch_name");
    lookup("ServicePlaceName", FieldType::String, 30, true, true, QStringLiteral("Оборудование"), tServicePlaces, "service_place_id", "service_place_id", "service_place_name");
    lookup("MaintenanceName", FieldType::String, 70, true, true, QStringLiteral("Сфера ГМК"), tMaintenanceTypes, "maintenance_type_id", "maintenance_type_id", "maintenance_type_name");
    lookup("ServiceName", FieldType::String, 30, true, true, QStringLiteral("Вид работ"), tServices, "service_id", "service_id", "service_name");
    // mt_id is a stored field, and MeasureTypeName is keyed on it, not on the looked-up
    // measure_type_id. The current index tScheduleIndex1 orders rows by mt_id as well.
    data("mt_id", FieldType::String, 40, false, false);
    lookup("measure_type_id", FieldType::String, 40, false, true, QString(), tInstrumentCategories, "instrument_category_id", "instrument_category_id", "measure_type_id");
    lookup("MeasureTypeName", FieldType::String, 50, false, true, QStringLiteral("Вид измерений"), tMeasureTypes, "mt_id", "measure_type_id", "measure_type_name");
    data("verification_last_date", FieldType::Date, 0, false, true, QStringLiteral("Дата последней поверки"));
    data("notes", FieldType::String, 255, false, true, QStringLiteral("Примечание"));
    data("vendor_numbers", FieldType::String, 1, false, true, QStringLiteral("Заводские номера"));
    data("CustomInstrumentModel", FieldType::String, 255, false, true, QStringLiteral("Прибор|Модель"));
    lookup("PrecisionClass", FieldType::String, 20, false, true, QString(), tInstLookup, "instrument_id", "instrument_id", "precision_class");
    lookup("LowRange", FieldType::String, 20, false, true, QString(), tInstLookup, "instrument_id", "instrument_id", "low_range");
    lookup("HighRange", FieldType::String, 20, false, true, QString(), tInstLookup, "instrument_id", "instrument_id", "high_range");
    data("CustomPrecisionClass", FieldType::String, 20, false, true, QStringLiteral("Прибор|Класс точн."));
    data("CustomLowRange", FieldType::String, 20, false, true, QStringLiteral("Прибор|Нижн. диапазон изм."));
    data("CustomHighRange", FieldType::String, 20, false, true, QStringLiteral("Прибор|Верх. диапазон изм."));
    lookup("CheckPeriod", FieldType::Word, 0, false, false, QString(), tInstLookup, "instrument_id", "instrument_id", "check_period");
    lookup("Unit", FieldType::String, 10, false, false, QStringLiteral("Прибор|Ед. изм."), tInstLookup, "instrument_id", "instrument_id", "unit");

    // Computed from the row's last date, its instrument's interval, month and year by the
    // schedule's due-date rules; never stored.
    t.addCalculatedField(QStringLiteral("DueDate"), FieldType::Date).setVisible(false)
        .setDisplayLabel(QStringLiteral("Срок поверки"));
    t.addCalculatedField(QStringLiteral("DueState"), FieldType::String, 20).setVisible(false)
        .setDisplayLabel(QStringLiteral("Состояние"));

    t.addIndex(IndexDef{QStringLiteral("tScheduleIndex1"), {QStringLiteral("mt_id")}, {}, false});
    // Unique over the seven key fields. A second row with the same branch, instrument, month,
    // maintenance type, SI category, service and place is refused.
    t.addIndex(IndexDef{QStringLiteral("tScheduleIndex2"), scheduleKeyFields(), {}, true});
    // Rows are shown in mt_id order; the unique key index is only for checking.
    t.setIndexName(QStringLiteral("tScheduleIndex1"));
    t.setFiltered(true);
}

// Serial numbers: one row per unit of a schedule row, keyed by the schedule key plus
// vendor_number.
void TableSet::defineVendorNumbers()
{
    Table &t = tVendorNumbers;
    t.addField(QStringLiteral("client_branch_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("maintenance_type_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("service_place_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("instrument_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("schedule_month"), FieldType::Word).setRange(0, 12).setRequired(true).setVisible(false)
        .setDisplayLabel(QStringLiteral("М-ц"));
    t.addField(QStringLiteral("service_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("si_category_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("vendor_number"), FieldType::String, 20).setRequired(true)
        .setDisplayLabel(QStringLiteral("Заводской номер"));
    t.addField(QStringLiteral("notes"), FieldType::String, 128).setDisplayLabel(QStringLiteral("Примечание"));
    // Unique over the eight unit fields: one serial number appears once under a given schedule
    // row.
    t.addIndex(IndexDef{QStringLiteral("tScheduleIndex2"), unitKeyFields(), {}, true});
    t.setIndexName(QStringLiteral("tScheduleIndex2"));
    // Linked through the first seven fields of its current index; with no index selected every
    // serial number can be reached.
    t.setMaster(&tSchedule, scheduleKeyFields());
    t.setFiltered(true);

    // The last verification record of the unit, as the serial-number window and the reports show
    // it; computed by the schedule's rules (UnitVerifications), never stored.
    t.addCalculatedField(QStringLiteral("verification_date"), FieldType::Date)
        .setDisplayLabel(QStringLiteral("Последняя поверка|Дата"));
    t.addCalculatedField(QStringLiteral("certificate_number"), FieldType::String, 60)
        .setDisplayLabel(QStringLiteral("Последняя поверка|Свидетельство"));
    t.addCalculatedField(QStringLiteral("valid_until"), FieldType::Date)
        .setDisplayLabel(QStringLiteral("Последняя поверка|Действ. до"));
    t.addCalculatedField(QStringLiteral("result"), FieldType::String, 10)
        .setDisplayLabel(QStringLiteral("Последняя поверка|Результат"));
}

// Verification records, each tied to one unit by the eight fields of unitKeyFields().
void TableSet::defineVerifications()
{
    // The unit's key as vendor_numbers.txt has it, then the record: a unit verified again gets a
    // new record and keeps the old ones.
    Table &t = tVerifications;
    t.addField(QStringLiteral("client_branch_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("maintenance_type_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("service_place_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("instrument_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("schedule_month"), FieldType::Word).setRange(0, 12).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("service_id"), FieldType::Guid).setVisible(false);
    t.addField(QStringLiteral("si_category_id"), FieldType::Guid).setRequired(true).setVisible(false);
    t.addField(QStringLiteral("vendor_number"), FieldType::String, 20).setRequired(true).setVisible(false)
        .setDisplayLabel(QStringLiteral("Заводской номер"));
    t.addField(QStringLiteral("verification_date"), FieldType::Date).setRequired(true)
        .setDisplayLabel(QStringLiteral("Дата поверки"));
    t.addField(QStringLiteral("certificate_number"), FieldType::String, 60)
        .setDisplayLabel(QStringLiteral("Свидетельство"));
    t.addField(QStringLiteral("valid_until"), FieldType::Date).setDisplayLabel(QStringLiteral("Действительно до"));
    // The word itself («годен», «не годен», «изъят»): readable in the file by anyone, and
    // checked by the rules when read or entered.
    t.addField(QStringLiteral("result"), FieldType::String, 20).setRequired(true)
        .setDisplayLabel(QStringLiteral("Результат"));
    t.addField(QStringLiteral("notes"), FieldType::String, 128).setDisplayLabel(QStringLiteral("Примечание"));
    // A unit's records newest first; one date and certificate once per unit.
    QStringList fields = unitKeyFields();
    fields << QStringLiteral("verification_date") << QStringLiteral("certificate_number");
    // Ten fields, unique, with verification_date descending. For example, two records of one unit
    // with the same date and certificate collide. The same date with another certificate is
    // accepted, and a later date sorts first.
    t.addIndex(IndexDef{QStringLiteral("tVerificationsIndex1"), fields, {QStringLiteral("verification_date")}, true});
    t.setIndexName(QStringLiteral("tVerificationsIndex1"));
    // Linked to the current serial number through the first eight fields of the index.
    t.setMaster(&tVendorNumbers, unitKeyFields());
}

// Thirteen tables, tInstLookup and tSetup included, in a fixed order that tableByName searches.
std::vector<Table *> TableSet::allTables()
{
    return {&tMeasureTypes, &tInstrumentCategories, &tInstruments, &tInstLookup, &tMaintenanceTypes,
            &tServicePlaces, &tSICategories, &tClientsBranchs, &tServices, &tSchedule,
            &tVendorNumbers, &tVerifications, &tSetup};
}

// Compares each table's name with the given one, ignoring case. It returns the first table in
// allTables() order that matches, or nullptr when none does.
Table *TableSet::tableByName(QStringView name)
{
    for (Table *t : allTables())
        if (t->name().compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

} // namespace tabulon
