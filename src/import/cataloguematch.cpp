/*
 * Builds in-memory indexes from the folder's catalogue tables once, at construction, and answers
 * lookups against them. Names are compared through matchKey. Instruments are indexed both by name
 * alone and by name plus type, with each one's own values kept by id so namesakes can be told
 * apart. The constructor also records the key text of every schedule row and the text sizes of
 * some fields, and scheduleHas and textLimit answer from those snapshots. Lookups return a
 * CatalogueMatch that is One, Several or None depending on how many entries share the key.
 */
#include "cataloguematch.h"

#include "data/tableset.h"
#include "importtext.h"
#include "memtable/field.h"
#include "memtable/rowstore.h"

#include <algorithm>
#include <tuple>

namespace tabulon::import {

namespace {

// The unit separator keeps the two parts apart, so ("ab","c") and ("a","bc") give different keys.
QString pairKey(const QString &name, const QString &model)
{
    return matchKey(name) + u'\x1f' + matchKey(model);
}

} // namespace

QString ScheduleRowKey::text() const
{
    // The month goes in as a number, and all fields are joined with the same separator, so equal
    // keys give equal text and scheduleHas can compare strings.
    return QStringList{departmentId, instrumentId, QString::number(month), maintenanceTypeId, siCategoryId,
                       kindOfWorkId, servicePlaceId}
        .join(u'\x1f');
}

QString CatalogueMatcher::valueKey(const QString &text)
{
    // After matchKey, dots become commas, so "1.6" and "1,6" give one key.
    return matchKey(text).replace(u'.', u',');
}

CatalogueMatcher::CatalogueMatcher(TableSet &tables)
{
    memtable::Table &instruments = tables.tInstruments;
    const memtable::Field &id = instruments.fieldByName(u"instrument_id");
    const memtable::Field &name = instruments.fieldByName(u"instrument_name");
    const memtable::Field &model = instruments.fieldByName(u"instrument_model");
    const memtable::Field &precision = instruments.fieldByName(u"precision_class");
    const memtable::Field &low = instruments.fieldByName(u"low_range");
    const memtable::Field &high = instruments.fieldByName(u"high_range");
    const memtable::Field &unit = instruments.fieldByName(u"unit");
    // Every row the table holds: the instruments show only those of the current category.
    for (const memtable::RowId row : instruments.store().naturalOrder()) {
        const QString n = instruments.valueOf(row, name).toString();
        const QString m = instruments.valueOf(row, model).toString();
        // The shown text is name and type joined by a space, trimmed so that a missing type leaves
        // no trailing space.
        const Entry entry{instruments.valueOf(row, id).toString(), QString(n + u' ' + m).trimmed()};
        // Every instrument goes into both indexes, so a lookup by name alone sees all its types.
        instruments_[pairKey(n, m)].push_back(entry);
        instrumentNames_[matchKey(n)].push_back(entry);
        // values_ holds one entry per id; if an id repeats, the last row's values remain.
        values_[entry.id] = {m, instruments.valueOf(row, precision).toString(), instruments.valueOf(row, low).toString(),
                             instruments.valueOf(row, high).toString(), instruments.valueOf(row, unit).toString()};
    }
    // Indexes a catalogue by the name key and keeps the name as shown; rows whose names give the
    // same key collect under one entry.
    const auto byName = [](memtable::Table &table, QStringView idField, QStringView nameField, Index &index) {
        const memtable::Field &id = table.fieldByName(idField);
        const memtable::Field &name = table.fieldByName(nameField);
        for (const memtable::RowId row : table.store().naturalOrder()) {
            const QString n = table.valueOf(row, name).toString();
            index[matchKey(n)].push_back({table.valueOf(row, id).toString(), n});
        }
    };
    byName(tables.tClientsBranchs, u"client_branch_id", u"client_branch_name", departments_);
    byName(tables.tServices, u"service_id", u"service_name", kindsOfWork_);
    byName(tables.tSICategories, u"si_category_id", u"si_category_name", siCategories_);
    byName(tables.tServicePlaces, u"service_place_id", u"service_place_name", servicePlaces_);
    byName(tables.tMaintenanceTypes, u"maintenance_type_id", u"maintenance_type_name", maintenanceTypes_);

    memtable::Table &schedule = tables.tSchedule;
    // The limits are declared field sizes, taken from the serial-number table and from the
    // schedule's own text fields.
    for (const auto &[field, table, name] : {std::tuple{ImportField::SerialNumber, &tables.tVendorNumbers, u"vendor_number"},
                                            std::tuple{ImportField::InstrumentModel, &schedule, u"CustomInstrumentModel"},
                                            std::tuple{ImportField::PrecisionClass, &schedule, u"CustomPrecisionClass"},
                                            std::tuple{ImportField::LowRange, &schedule, u"CustomLowRange"},
                                            std::tuple{ImportField::HighRange, &schedule, u"CustomHighRange"},
                                            std::tuple{ImportField::Notes, &schedule, u"notes"}})
        textLimits_[int(field)] = table->fieldByName(name).size();
    // If the schedule is not open, scheduleKeys_ stays empty and scheduleHas answers false for
    // every key.
    if (!schedule.isActive())
        return;
    const memtable::Field &branch = schedule.fieldByName(u"client_branch_id");
    const memtable::Field &instrument = schedule.fieldByName(u"instrument_id");
    const memtable::Field &month = schedule.fieldByName(u"schedule_month");
    const memtable::Field &maintenance = schedule.fieldByName(u"maintenance_type_id");
    const memtable::Field &category = schedule.fieldByName(u"si_category_id");
    const memtable::Field &service = schedule.fieldByName(u"service_id");
    const memtable::Field &place = schedule.fieldByName(u"service_place_id");
    for (const memtable::RowId row : schedule.store().naturalOrder()) {
        const ScheduleRowKey key{schedule.valueOf(row, branch).toString(),      schedule.valueOf(row, instrument).toString(),
                                 schedule.valueOf(row, month).toInt(),          schedule.valueOf(row, maintenance).toString(),
                                 schedule.valueOf(row, category).toString(),    schedule.valueOf(row, service).toString(),
                                 schedule.valueOf(row, place).toString()};
        // Only the key text is stored; the set collapses repeats.
        scheduleKeys_.insert(key.text());
    }
}

CatalogueMatch CatalogueMatcher::matchOf(const std::vector<Entry> *entries)
{
    CatalogueMatch match;
    // A null or empty list gives the default match: None, with no ids.
    if (!entries || entries->empty())
        return match;
    for (const Entry &e : *entries) {
        match.ids << e.id;
        match.names << e.shown;
    }
    match.result = entries->size() == 1 ? CatalogueMatch::Result::One : CatalogueMatch::Result::Several;
    return match;
}

CatalogueMatch CatalogueMatcher::byName(const Index &index, const QString &name)
{
    const auto it = index.find(matchKey(name));
    // An empty key, as from a blank name, counts as no match even when some catalogue name also
    // reduces to an empty key.
    return matchOf(it == index.end() || it->first.isEmpty() ? nullptr : &it->second);
}

CatalogueMatch CatalogueMatcher::instrument(const QString &name, const QString &model, const InstrumentValues &values) const
{
    // A blank name finds nothing, even when a type is given.
    if (matchKey(name).isEmpty())
        return {};
    // Without a type, the name-only index decides, and it may hold the same name in several types.
    const Index &index = matchKey(model).isEmpty() ? instrumentNames_ : instruments_;
    const QString key = matchKey(model).isEmpty() ? matchKey(name) : pairKey(name, model);
    const auto it = index.find(key);
    // Zero or one candidate needs no narrowing; matchOf turns it into None or One.
    if (it == index.end() || it->second.size() < 2)
        return matchOf(it == index.end() ? nullptr : &it->second);

    // Several: those that agree with the most of the values the list gives.
    const QString given[] = {valueKey(values.precisionClass), valueKey(values.lowRange), valueKey(values.highRange)};
    // Each candidate's score counts how many of class, low and high given in the list equal its
    // own; empty given values never score. E.g. given class "1.5" and low "0", a candidate with
    // class "1,5" and low "0" scores 2.
    std::vector<int> agree;
    for (const Entry &e : it->second) {
        // Every indexed id has values, stored in the same constructor loop that filled the index.
        const InstrumentValues &v = values_.at(e.id);
        const QString own[] = {valueKey(v.precisionClass), valueKey(v.lowRange), valueKey(v.highRange)};
        int n = 0;
        for (int k = 0; k < 3; ++k)
            n += !given[k].isEmpty() && given[k] == own[k];
        agree.push_back(n);
    }
    // Candidates with the top score stay; when none agree, all score 0 and all stay.
    const int best = *std::max_element(agree.begin(), agree.end());
    std::vector<Entry> kept;
    for (size_t i = 0; i < agree.size(); ++i)
        if (agree[i] == best)
            kept.push_back(it->second[i]);
    CatalogueMatch match = matchOf(&kept);
    // Candidates that read alike read apart by their class and range.
    const QStringList plain = match.names;
    // Details are added only to names that occur at least twice among those kept, and only when
    // the catalogue gives a class or range for them.
    if (match.result == CatalogueMatch::Result::Several)
        for (qsizetype i = 0; i < match.names.size(); ++i) {
            if (plain.count(plain[i]) < 2)
                continue;
            if (const QString details = values_.at(match.ids[i]).details(); !details.isEmpty())
                match.names[i] += QStringLiteral(" (") + details + u')';
        }
    return match;
}

CatalogueMatch CatalogueMatcher::department(const QString &name) const { return byName(departments_, name); }
CatalogueMatch CatalogueMatcher::kindOfWork(const QString &name) const { return byName(kindsOfWork_, name); }
CatalogueMatch CatalogueMatcher::siCategory(const QString &name) const { return byName(siCategories_, name); }
CatalogueMatch CatalogueMatcher::servicePlace(const QString &name) const { return byName(servicePlaces_, name); }
CatalogueMatch CatalogueMatcher::maintenanceType(const QString &name) const { return byName(maintenanceTypes_, name); }

QString InstrumentValues::details() const
{
    QStringList parts;
    // Only present parts are included: the class, then the range with its unit, joined with "; ".
    if (const QString c = precisionClass.trimmed(); !c.isEmpty())
        parts << QStringLiteral("кл. ") + c;
    const QString low = lowRange.trimmed(), high = highRange.trimmed();
    if (!low.isEmpty() || !high.isEmpty())
        parts << QStringList{low + u'–' + high, unit.trimmed()}.join(u' ').trimmed();
    return parts.join(QStringLiteral("; "));
}

InstrumentValues CatalogueMatcher::instrumentValues(const QString &id) const
{
    const auto it = values_.find(id);
    // An unknown id gives all-empty values.
    return it == values_.end() ? InstrumentValues{} : it->second;
}

bool CatalogueMatcher::scheduleHas(const ScheduleRowKey &key) const { return scheduleKeys_.count(key.text()) > 0; }

int CatalogueMatcher::textLimit(ImportField field) const
{
    const auto it = textLimits_.find(int(field));
    // 0 for fields whose limit was not recorded at construction.
    return it == textLimits_.end() ? 0 : it->second;
}

} // namespace tabulon::import
