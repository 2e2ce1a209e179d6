#include "document.h"

#include "configini.h"
#include "atomicsave.h"
#include "changehistory.h"
#include "desktop.h"
#include "documentview.h"
#include "filesystem.h"
#include "folderloader.h"
#include "rowsteps.h"
#include "savejournal.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace tabulon {

Document::Document(Desktop &desktop)
    : desktop_(desktop), fs_(&FileSystem::native()), machine_(&Machine::native()),
      lock_(std::make_unique<FolderLock>(*fs_, *machine_))
{
    // The groups compute their own lookup fields although the table is read-only.
    tables_.tInstrumentCategories.setIgnoreReadOnlyFieldWrites(true);
    history_ = std::make_unique<ChangeHistory>(tables_, desktop_);
    QObject::connect(history_.get(), &ChangeHistory::cleanChanged, history_.get(),
                     [this](bool clean) { modified_ = !clean; });
}

Document::~Document()
{
    // The bindings close their tables; do it while the tables still exist.
    filers_.clear();
    history_.reset();
}

void Document::setFileSystem(FileSystem &fs)
{
    fs_ = &fs;
    for (auto &f : filers_)
        if (f)
            f->setFileSystem(fs);
    lock_->setFileSystem(fs);
}

void Document::setMachine(Machine &machine)
{
    machine_ = &machine;
    lock_->setMachine(machine);
}

QStringList Document::changedOnDisk() const
{
    QStringList changed;
    if (!isLoaded())
        return changed;
    auto differs = [](const FileStamp &was, const QString &path) {
        const FileStamp now = FileStamp::withHash(path, was.hash);
        if (now.exists != was.exists || (now.exists && now.size != was.size))
            return true;
        // A new time alone is no change (a resave rewrites every file): the bytes decide.
        return now.exists && FileStamp::of(path).hash != was.hash;
    };
    for (const auto &f : filers_)
        if (f && differs(f->stamp(), f->path()))
            changed << QFileInfo(f->path()).fileName();
    const QString ini = QDir(folder_).filePath(QStringLiteral("config.ini"));
    if (differs(settingsStamp_, ini))
        changed << QStringLiteral("config.ini");
    return changed;
}

void Document::setLoading(bool on)
{
    if (on == loading_)
        return;
    loading_ = on;
    if (loadRules_) {
        if (on)
            loadRules_->loadingStarted();
        else
            loadRules_->loadingEnded();
    }
}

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

void Document::load(DocumentView &view)
{
    view.setCaption(QStringLiteral("Графики ") + QDir::toNativeSeparators(folder_));
    {
        LoadingMode loading(*this, view);
        view.setStatusText(0, QString());
        view.setStatusText(1, QStringLiteral("Ожидайте..."));
        BusyCursor busy(desktop_);
        loadReport_.clear();
        // Steps of another folder's rows mean nothing here.
        history_->clear();
        // A save cut in its renames is finished or undone before anything is read.
        SaveJournal::recover(*fs_, folder_, loadReport_);

        FolderLoader loader(tables_, desktop_, *fs_, loadReport_, folder_);
        // What config.ini held stands even when tSetup refused it.
        FolderLoader::Settings settings{settingsStamp_, yearFromFile_};
        try {
            loader.readSettings(settings);
        } catch (const memtable::DbError &e) {
            loadReport_.add(QStringLiteral("config.ini"), 0, e.text());
        }
        settingsStamp_ = settings.stamp;
        yearFromFile_ = settings.yearFromFile;

        const auto &stored = tables_.storedTables();
        filers_.resize(stored.size());
        for (size_t i = 0; i < stored.size(); ++i) {
            filers_[i].reset(); // closes and empties the table
            const RowSteps steps = loadRules_ ? loadRules_->rowSteps(*stored[i].table) : RowSteps{};
            filers_[i] = loader.readTable(stored[i], steps);
        }

        Table &setup = tables_.tSetup;
        view.setStatusText(0, setup.fieldByName(u"year").asString());
        view.setStatusText(1, setup.fieldByName(u"client_name").asString());
    }
    savedSettings_ = settings();
    modified_ = false;
    history_->clear();
}

FolderSettings Document::settings() const
{
    FolderSettings s;
    const Table &setup = tables_.tSetup;
    if (setup.isActive() && setup.totalRowCount() > 0) {
        s.year = int(setup.fieldByName(u"year").asInteger());
        s.client = setup.fieldByName(u"client_name").asString();
    }
    s.yearFromFile = yearFromFile_;
    return s;
}

void Document::setSettings(const FolderSettings &s)
{
    tables_.setFolderSettings(s.year, s.client);
    yearFromFile_ = s.yearFromFile;
}

bool Document::settingsChanged() const
{
    const FolderSettings now = settings();
    return now.year != savedSettings_.year || now.client != savedSettings_.client
        || now.yearFromFile != savedSettings_.yearFromFile;
}

bool Document::writeSettings(AtomicSave &save, const QDir &folder)
{
    const QString ini = folder.filePath(QStringLiteral("config.ini"));
    auto refuse = [&](const QString &why) {
        desktop_.showSystemError(QStringLiteral("Год и заказчик не записаны, данные не сохранены: %1\n%2")
                                     .arg(why, QDir::toNativeSeparators(ini)));
        return false;
    };
    // What the file holds besides the year and the client is kept, so it is read whole first.
    QByteArray existing;
    switch (fs_->kind(ini)) {
    case FileKind::Missing:
        break;
    case FileKind::Regular: {
        const FileSystem::Handle h = fs_->openRead(ini);
        if (h == FileSystem::kNoHandle)
            return refuse(fs_->lastError());
        constexpr qint64 kMaxBytes = 1 << 20;
        char buf[4096];
        qint64 n;
        while ((n = fs_->read(h, buf, sizeof buf)) > 0 && existing.size() + n <= kMaxBytes)
            existing.append(buf, n);
        QString error = n < 0 ? fs_->lastError() : QString();
        // A file whose reading ends in an error (on a network drive even its close) is not known whole.
        if (!fs_->close(h) && error.isEmpty())
            error = fs_->lastError();
        if (!error.isEmpty())
            return refuse(error);
        if (n > 0)
            return refuse(QStringLiteral("файл больше мегабайта"));
        break;
    }
    case FileKind::Directory:
        return refuse(QStringLiteral("это папка, а не файл"));
    case FileKind::Special:
    case FileKind::DanglingLink:
        return refuse(QStringLiteral("это не обычный файл"));
    }
    QByteArray bytes;
    QString error;
    if (!folderSettingsOver(existing, settings(), bytes, &error))
        return refuse(error);
    if (save.begin(ini) && save.write(bytes) && save.end())
        return true;
    desktop_.showSystemError(save.error());
    return false;
}

void Document::bindNewFolder(const QString &folder)
{
    const QDir dir(folder);
    const auto &stored = tables_.storedTables();
    filers_.resize(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        filers_[i] = std::make_unique<Tfiler>(dir.filePath(stored[i].fileName), *stored[i].table, desktop_);
        filers_[i]->setFileSystem(*fs_);
        filers_[i]->setMayOverwrite(true); // nothing was read from it
    }
}

namespace {
// Selects no index on a table for a scope, then its first declared index again.
struct IndexSuspended
{
    explicit IndexSuspended(Table &t) : t(t) { t.setIndexName(QString()); }
    ~IndexSuspended() { t.setIndexName(t.indexDefs().front().name); }
    Table &t;
};

// The current rows of the schedule, its serial numbers and their records for a scope: writing
// shows a table's every row for a while, which starts its details over at their first row, and
// the windows would lose the serial number and record the user stands on.
struct CursorsKept
{
    explicit CursorsKept(TableSet &tables)
    {
        for (Table *t : {&tables.tSchedule, &tables.tVendorNumbers, &tables.tVerifications})
            kept.push_back({t, t->isActive() && t->recordCount() > 0 ? t->bookmark() : memtable::kNoRow});
    }
    ~CursorsKept()
    {
        // Masters first: each detail's rows are those of its master's row.
        try {
            for (const auto &[t, mark] : kept)
                if (mark != memtable::kNoRow && t->bookmarkValid(mark) && t->bookmark() != mark)
                    t->gotoBookmark(mark);
        } catch (const std::exception &) {
            // Only where the cursors stand is lost, never a row.
        }
    }
    std::vector<std::pair<Table *, memtable::RowId>> kept;
};

size_t storedIndex(TableSet &tables, const Table &table)
{
    const auto &stored = tables.storedTables();
    for (size_t i = 0; i < stored.size(); ++i)
        if (stored[i].table == &table)
            return i;
    return stored.size();
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo ia(a), ib(b);
    if (QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath()))
        return true;
    const QString ca = ia.canonicalFilePath();
    return !ca.isEmpty() && ca == ib.canonicalFilePath();
}
} // namespace

bool Document::hasPendingRow() const
{
    for (const Table *t : {&tables_.tVerifications, &tables_.tVendorNumbers, &tables_.tSchedule})
        if (t->isActive() && t->isEditing())
            return true;
    return false;
}

void Document::postPending()
{
    // The serial number first: a schedule row posted after it takes it along to its new key (and
    // a record before its serial number, for the same reason).
    for (Table *t : {&tables_.tVerifications, &tables_.tVendorNumbers, &tables_.tSchedule})
        if (t->isActive())
            t->checkBrowseMode();
}

void Document::acceptDiskState()
{
    for (const auto &f : filers_)
        if (f)
            f->setStamp(FileStamp::of(f->path()));
    settingsStamp_ = FileStamp::of(QDir(folder_).filePath(QStringLiteral("config.ini")));
}

bool Document::mayReplace(const std::vector<Table *> &tables, const QDir &folder)
{
    QStringList unread;
    for (Table *t : tables) {
        const size_t i = storedIndex(tables_, *t);
        const Tfiler *f = filer(i);
        if (f && !f->mayOverwrite() && sameFile(folder.filePath(tables_.storedTables()[i].fileName), f->path()))
            unread << QStringLiteral("«") + tables_.storedTables()[i].fileName + QStringLiteral("»");
    }
    if (unread.isEmpty())
        return true;
    desktop_.message(Message{
        QStringLiteral("При открытии папки не удалось прочитать целиком: %1. Чтобы не потерять то, что в "
                       "них осталось, эти файлы не перезаписываются, и данные не сохранены. Сохраните их в "
                       "другую папку командой «Сохранить как...».")
            .arg(unread.join(QStringLiteral(", "))),
        QString(), MessageButton::Ok, MessageButton::Ok, MessageIcon::Error, true});
    return false;
}

Tfiler *Document::filerOf(const Table &table) { return filer(storedIndex(tables_, table)); }

bool Document::writeCopyInto(AtomicSave &save, const QString &folder)
{
    const QDir dir(folder);
    // A copy holds every saved table, an optional one too: a copy without it is one from before
    // that table was kept.
    for (Table *t : savedTables())
        if (!writeTable(save, *t, dir, true))
            return false;
    return true;
}

bool Document::writeTable(AtomicSave &save, Table &table, const QDir &folder, bool evenEmpty)
{
    const size_t i = storedIndex(tables_, table);
    Tfiler *f = filer(i);
    if (!f)
        return false;
    const StoredTable &stored = tables_.storedTables()[i];
    const QString path = folder.filePath(stored.fileName);
    // No empty file is made for an optional table; one that is there is replaced (by its header
    // alone once emptied): a save replaces files all or nothing, but cannot remove one so.
    if (stored.optional && !evenEmpty && table.totalRowCount() == 0 && fs_->kind(path) == FileKind::Missing)
        return true;
    // With no index a detail shows every row it holds (every instrument, not only those of the
    // current group; every serial number, not only those of the current schedule row).
    std::optional<IndexSuspended> all;
    if (table.master())
        all.emplace(table);
    return f->writeInto(save, path);
}

void Document::saved(const std::vector<Table *> &tables, const QDir &folder)
{
    for (Table *t : tables) {
        const size_t i = storedIndex(tables_, *t);
        if (Tfiler *f = filer(i)) {
            f->setPath(folder.filePath(tables_.storedTables()[i].fileName));
            f->setMayOverwrite(true);
            f->setStamp(FileStamp::withHash(f->path(), f->writtenHash()));
        }
    }
}

bool Document::save()
{
    postPending();
    lastSaveLeftChanges_ = false;
    const QDir dir(folder_);
    const std::vector<Table *> tables = savedTables();
    if (!mayReplace(tables, dir))
        return false;
    AtomicSave save(*fs_);
    bool ok = true;
    {
        CursorsKept cursors(tables_);
        for (Table *t : tables)
            if (!(ok = writeTable(save, *t, dir)))
                break;
    }
    // The year and the client go with the rows the year lifted, in the same save.
    const bool settings = settingsChanged();
    if (ok && settings && !writeSettings(save, dir))
        return false;
    if (!ok || !save.commit()) {
        lastSaveLeftChanges_ = save.leftChanges();
        desktop_.showSystemError(save.error());
        return false;
    }
    saved(tables, dir);
    if (settings) {
        settingsStamp_ = FileStamp::of(dir.filePath(QStringLiteral("config.ini")));
        savedSettings_ = this->settings();
    }
    modified_ = false;
    history_->setClean();
    return true;
}

bool Document::saveAs(const QString &folder)
{
    postPending();
    lastSaveLeftChanges_ = false;
    const QDir dir(folder);
    const std::vector<Table *> tables{&tables_.tMeasureTypes, &tables_.tInstrumentCategories, &tables_.tInstruments,
                                      &tables_.tMaintenanceTypes, &tables_.tServicePlaces, &tables_.tSICategories,
                                      &tables_.tServices, &tables_.tClientsBranchs, &tables_.tVendorNumbers,
                                      &tables_.tSchedule, &tables_.tVerifications};
    if (!mayReplace(tables, dir))
        return false;
    AtomicSave save(*fs_);
    bool ok = true;
    {
        CursorsKept cursors(tables_);
        for (Table *t : tables)
            if (!(ok = writeTable(save, *t, dir)))
                break;
    }
    // A folder without settings would load with the current year and no client: give it ours,
    // unless ours is the clock's (it would then be read as the folder's own and lift its rows).
    // Settings the user changed go into the folder's config.ini in any case.
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    if (ok && (settingsChanged() || (yearFromFile_ && fs_->kind(ini) == FileKind::Missing)) && !writeSettings(save, dir))
        return false;
    if (!ok || !save.commit()) {
        lastSaveLeftChanges_ = save.leftChanges();
        desktop_.showSystemError(save.error());
        return false;
    }
    folder_ = folder;
    saved(tables, dir);
    settingsStamp_ = FileStamp::of(ini);
    savedSettings_ = settings();
    modified_ = false;
    history_->setClean();
    return true;
}

} // namespace tabulon
