#include "folderloader.h"

#include "changehistory.h"
#include "configini.h"
#include "desktop.h"
#include "document.h"
#include "documentview.h"
#include "savejournal.h"

#include <QDir>

namespace tabulon {

using memtable::Abort;
using memtable::DbError;

namespace {
// Whatever happens inside, loading ends with the grid shown and loading mode over.
struct LoadingMode
{
    LoadingMode(Document &d, DocumentView &v) : doc(d), view(v)
    {
        view.setGridPanelVisible(false);
        doc.setLoading(true);
    }
    ~LoadingMode()
    {
        view.setGridPanelVisible(true);
        doc.setLoading(false);
    }
    Document &doc;
    DocumentView &view;
};
} // namespace

void FolderLoader::readSettings()
{
    Table &setup = doc_.tables().tSetup;
    const QString ini = QDir(doc_.folder()).filePath(QStringLiteral("config.ini"));
    doc_.setSettingsStamp(FileStamp::of(ini));
    const FolderSettings s = readFolderSettings(ini, &doc_.loadReport());
    doc_.setYearFromFile(s.yearFromFile);
    // Only the settings of this folder are kept.
    setup.close();
    setup.open();
    setup.insert();
    try {
        setup.fieldByName(u"year").setAsInteger(s.year);
        setup.fieldByName(u"client_name").setAsString(s.client);
        setup.post();
    } catch (...) {
        // The settings row never stays half made.
        setup.cancel();
        throw;
    }
}

void FolderLoader::load()
{
    view_.setCaption(QStringLiteral("Графики ") + QDir::toNativeSeparators(doc_.folder()));
    {
        LoadingMode loading(doc_, view_);
        view_.setStatusText(0, QString());
        view_.setStatusText(1, QStringLiteral("Ожидайте..."));
        BusyCursor busy(doc_.desktop());
        doc_.loadReport().clear();
        // Steps of another folder's rows mean nothing here.
        doc_.history().clear();
        // A save cut in its renames is finished or undone before anything is read.
        SaveJournal::recover(doc_.fileSystem(), doc_.folder(), doc_.loadReport());

        try {
            readSettings();
        } catch (const DbError &e) {
            doc_.loadReport().add(QStringLiteral("config.ini"), 0, e.text());
        }

        const auto &stored = doc_.tables().storedTables();
        auto &filers = doc_.filers();
        filers.resize(stored.size());
        const QDir dir(doc_.folder());
        for (size_t i = 0; i < stored.size(); ++i) {
            Table &table = *stored[i].table;
            filers[i].reset(); // closes and empties the table
            const bool readOnly = table.readOnly();
            table.setReadOnly(false);
            filers[i] = std::make_unique<Tfiler>(dir.filePath(stored[i].fileName), table, doc_.desktop());
            filers[i]->setFileSystem(doc_.fileSystem());
            try {
                filers[i]->read(&doc_.loadReport());
            } catch (const DbError &e) {
                doc_.loadReport().add(stored[i].fileName, 0, e.text());
            } catch (const Abort &) {
            }
            table.setReadOnly(readOnly);
        }

        Table &setup = doc_.tables().tSetup;
        view_.setStatusText(0, setup.fieldByName(u"year").asString());
        view_.setStatusText(1, setup.fieldByName(u"client_name").asString());
    }
    doc_.setModified(false);
    doc_.history().clear();
}

} // namespace tabulon
