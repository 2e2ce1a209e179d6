#pragma once
// The folder's catalogues as a client's names find them: an instrument by its name and type
// (and, among several of one type, by its class and range), a department, a kind of work, an SI
// category, a place and a kind of maintenance, whatever the case, spaces, ё, quotes and dashes the
// client used. It also knows the schedule rows there already, so that a list brought in twice
// does not add its rows twice.
#include "importmapping.h"

#include <QString>
#include <QStringList>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tabulon {
class TableSet;
}

namespace tabulon::import {

struct CatalogueMatch
{
    enum class Result { One, Several, None };

    Result result = Result::None;
    // The ids found: one, or the candidates to choose from.
    QStringList ids;
    // Several: how the candidates read («Манометр МП-100», ...), for the message.
    QStringList names;

    bool found() const { return result == Result::One; }
    QString id() const { return found() ? ids.first() : QString(); }
};

// What tells instruments of one name and type apart, and what a schedule row may hold of its own.
struct InstrumentValues
{
    QString model;
    QString precisionClass;
    QString lowRange;
    QString highRange;
    QString unit;

    // How namesakes read apart: «кл. 1,5; 0–1,6 МПа», empty without class and range.
    QString details() const;
};

// A schedule row's key (TableSet::scheduleKeyFields) by ids; empty ids where the row has none.
struct ScheduleRowKey
{
    QString departmentId;
    QString instrumentId;
    int month = 0;
    QString maintenanceTypeId;
    QString siCategoryId;
    QString kindOfWorkId;
    QString servicePlaceId;

    QString text() const;
};

class CatalogueMatcher
{
public:
    // Reads the catalogues' rows and the schedule's keys as they are now; a changed catalogue or
    // schedule needs a new matcher.
    explicit CatalogueMatcher(TableSet &tables);

    // By name and type. Without a type the name alone decides, and names several when the
    // catalogue has the instrument in several types; a type the catalogue lacks finds none.
    // Several of one name and type are told apart by the class and range given (those that
    // agree on the most values stay).
    CatalogueMatch instrument(const QString &name, const QString &model, const InstrumentValues &values = {}) const;
    CatalogueMatch department(const QString &name) const;
    CatalogueMatch kindOfWork(const QString &name) const;
    CatalogueMatch siCategory(const QString &name) const;
    CatalogueMatch servicePlace(const QString &name) const;
    CatalogueMatch maintenanceType(const QString &name) const;

    // The catalogue's values of an instrument found (empty for an id it does not hold).
    InstrumentValues instrumentValues(const QString &id) const;
    // Whether the schedule holds a row of that key already.
    bool scheduleHas(const ScheduleRowKey &key) const;
    // How many characters the schedule keeps of a text field (serial number, type, class, range,
    // note); 0 for a field it does not keep as text of its own.
    int textLimit(ImportField field) const;

    // Class and range texts as they are compared: «1.6» and «1,6» are one value.
    static QString valueKey(const QString &text);

private:
    struct Entry
    {
        QString id;
        QString shown;
    };
    using Index = std::unordered_map<QString, std::vector<Entry>>;
    static CatalogueMatch matchOf(const std::vector<Entry> *entries);
    static CatalogueMatch byName(const Index &index, const QString &name);

    Index instruments_;      // by name and type
    Index instrumentNames_;  // by name alone
    std::unordered_map<QString, InstrumentValues> values_; // by id
    Index departments_;
    Index kindsOfWork_;
    Index siCategories_;
    Index servicePlaces_;
    Index maintenanceTypes_;
    std::unordered_set<QString> scheduleKeys_;
    std::unordered_map<int, int> textLimits_; // by ImportField
};

} // namespace tabulon::import
