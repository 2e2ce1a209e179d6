#include "cataloguematch.h"

#include "data/tableset.h"
#include "importtext.h"
#include "memtable/rowstore.h"

namespace tabulon::import {

namespace {

QString pairKey(const QString &name, const QString &model)
{
    return matchKey(name) + u'\x1f' + matchKey(model);
}

} // namespace

CatalogueMatcher::CatalogueMatcher(TableSet &tables)
{
    memtable::Table &instruments = tables.tInstruments;
    const memtable::Field &id = instruments.fieldByName(u"instrument_id");
    const memtable::Field &name = instruments.fieldByName(u"instrument_name");
    const memtable::Field &model = instruments.fieldByName(u"instrument_model");
    // Every row the table holds: the instruments show only those of the current category.
    for (const memtable::RowId row : instruments.store().naturalOrder()) {
        const QString n = instruments.valueOf(row, name).toString();
        const QString m = instruments.valueOf(row, model).toString();
        const Entry entry{instruments.valueOf(row, id).toString(), QString(n + u' ' + m).trimmed()};
        instruments_[pairKey(n, m)].push_back(entry);
        instrumentNames_[matchKey(n)].push_back(entry);
    }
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
}

CatalogueMatch CatalogueMatcher::matchOf(const std::vector<Entry> *entries)
{
    CatalogueMatch match;
    if (!entries || entries->empty())
        return match;
    for (const Entry &e : *entries) {
        match.ids << e.id;
        match.names << e.shown;
    }
    match.result = entries->size() == 1 ? CatalogueMatch::Result::One : CatalogueMatch::Result::Several;
    return match;
}

CatalogueMatch CatalogueMatcher::instrument(const QString &name, const QString &model) const
{
    if (matchKey(name).isEmpty())
        return {};
    const Index &index = matchKey(model).isEmpty() ? instrumentNames_ : instruments_;
    const QString key = matchKey(model).isEmpty() ? matchKey(name) : pairKey(name, model);
    const auto it = index.find(key);
    return matchOf(it == index.end() ? nullptr : &it->second);
}

CatalogueMatch CatalogueMatcher::department(const QString &name) const
{
    const auto it = departments_.find(matchKey(name));
    return matchOf(it == departments_.end() || it->first.isEmpty() ? nullptr : &it->second);
}

CatalogueMatch CatalogueMatcher::kindOfWork(const QString &name) const
{
    const auto it = kindsOfWork_.find(matchKey(name));
    return matchOf(it == kindsOfWork_.end() || it->first.isEmpty() ? nullptr : &it->second);
}

} // namespace tabulon::import
