#include "document.h"

#include "configini.h"
#include "desktop.h"
#include "folderloader.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

Document::Document(Desktop &desktop) : desktop_(desktop)
{
    // The groups compute their own lookup fields although the table is read-only.
    tables_.tInstrumentCategories.setIgnoreReadOnlyFieldWrites(true);
}

Document::~Document()
{
    // The bindings close their tables; do it while the tables still exist.
    filers_.clear();
}

void Document::load(DocumentView &view) { FolderLoader(*this, view).load(); }

namespace {
// Selects no index on a table for a scope, then its first declared index again.
struct IndexSuspended
{
    explicit IndexSuspended(Table &t) : t(t) { t.setIndexName(QString()); }
    ~IndexSuspended() { t.setIndexName(t.indexDefs().front().name); }
    Table &t;
};

size_t storedIndex(TableSet &tables, const Table &table)
{
    const auto &stored = tables.storedTables();
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i].table == &table)
            return i;
    return stored.size();
}
} // namespace

bool Document::save()
{
    const QDir dir(folder_);
    auto write = [&](Table &table) {
        const size_t i = storedIndex(tables_, table);
        Tfiler *f = filer(i);
        return f && f->write(dir.filePath(tables_.storedTables()[i].fileName));
    };
    bool ok;
    {
        // With no index the serial numbers of every schedule row are visible and written.
        IndexSuspended all(tables_.tVendorNumbers);
        ok = write(tables_.tVendorNumbers);
        ok = write(tables_.tSchedule) && ok;
    }
    if (ok)
        modified_ = false;
    return ok;
}

bool Document::saveAs(const QString &folder)
{
    folder_ = folder;
    const QDir dir(folder_);
    bool ok = true;
    for (Table *t : {&tables_.tMeasureTypes, &tables_.tInstrumentCategories, &tables_.tInstruments,
                     &tables_.tMaintenanceTypes, &tables_.tServicePlaces, &tables_.tSICategories,
                     &tables_.tServices, &tables_.tClientsBranchs}) {
        const size_t i = storedIndex(tables_, *t);
        Tfiler *f = filer(i);
        if (!f) {
            ok = false;
            continue;
        }
        if (t == &tables_.tInstruments) {
            // Every instrument, not only those of the current group.
            IndexSuspended all(*t);
            ok = f->write(dir.filePath(tables_.storedTables()[i].fileName)) && ok;
        } else {
            ok = f->write(dir.filePath(tables_.storedTables()[i].fileName)) && ok;
        }
    }
    // A folder without settings would load with the current year and no client: give it ours.
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    if (!QFileInfo::exists(ini)) {
        FolderSettings settings;
        settings.year = int(tables_.tSetup.fieldByName(u"year").asInteger());
        settings.client = tables_.tSetup.fieldByName(u"client_name").asString();
        QString error;
        if (!writeFolderSettings(ini, settings, &error)) {
            desktop_.showSystemError(error + u'\n' + QDir::toNativeSeparators(ini));
            ok = false;
        }
    }
    return save() && ok;
}

} // namespace tabulon
