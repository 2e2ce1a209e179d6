#pragma once
// The folder's catalogues as a client's names find them: an instrument by its name and type,
// a department, a kind of work, whatever the case, spaces, ё, quotes and dashes the client used.
#include <QString>
#include <QStringList>

#include <map>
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

class CatalogueMatcher
{
public:
    // Reads the catalogues' rows as they are now; a changed catalogue needs a new matcher.
    explicit CatalogueMatcher(TableSet &tables);

    // By name and type. Without a type the name alone decides, and names several when the
    // catalogue has the instrument in several types; a type the catalogue lacks finds none.
    CatalogueMatch instrument(const QString &name, const QString &model) const;
    CatalogueMatch department(const QString &name) const;
    CatalogueMatch kindOfWork(const QString &name) const;

private:
    struct Entry
    {
        QString id;
        QString shown;
    };
    using Index = std::map<QString, std::vector<Entry>>;
    static CatalogueMatch matchOf(const std::vector<Entry> *entries);

    Index instruments_;      // by name and type
    Index instrumentNames_;  // by name alone
    Index departments_;
    Index kindsOfWork_;
};

} // namespace tabulon::import
