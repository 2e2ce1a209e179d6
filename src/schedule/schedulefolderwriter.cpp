/*
 * Writes a new data folder through a fresh Document. Catalogue tables are copied row by row from
 * another table set, tSetup gets the year and client, and the schedule tables are opened empty for
 * the caller's fill before Save As writes everything. MadeFolder removes a folder it created
 * unless the write succeeded, also when an exception leaves the function. newFolderProblem and
 * sameFolder check the target beforehand.
 */
#include "schedulefolderwriter.h"

#include "data/desktop.h"
#include "data/document.h"
#include "data/filesystem.h"
#include "memtable/rowstore.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

using memtable::RowId;
using memtable::Table;

bool sameFolder(const QString &a, const QString &b)
{
    // An empty path names no folder here, so an empty loaded folder never matches.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo ia(a), ib(b);
    // The textual comparison also works for folders that do not exist yet: "a/b/../c" and "a/c"
    // match.
    if (QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath()))
        return true;
    // Canonical paths resolve links but are empty for missing paths, so the empty check keeps two
    // missing folders from matching this way.
    const QString ca = ia.canonicalFilePath();
    return !ca.isEmpty() && ca == ib.canonicalFilePath();
}

namespace {

// Every row of from into to, as stored (the catalogues are read-only to the user, not to a copy).
void copyTable(Table &from, Table &to)
{
    const bool wasReadOnly = to.readOnly();
    to.setReadOnly(false);
    try {
        for (RowId id : from.store().naturalOrder()) {
            // Fields are copied by index, so to must have the same fields in the same order as
            // from. Fields that are not stored are skipped.
            to.insertFromFile();
            for (int i = 0; i < from.fieldCount(); ++i)
                if (from.field(i).isStored())
                    to.field(i).setValue(from.valueOf(id, from.field(i)));
            to.post();
        }
    } catch (...) {
        // On any failure the half-built row is cancelled and the read-only flag restored before
        // rethrowing. Rows posted before the failure stay in to.
        if (to.isEditing())
            to.cancel();
        to.setReadOnly(wasReadOnly);
        throw;
    }
    to.setReadOnly(wasReadOnly);
}

} // namespace

QString newFolderProblem(const QString &target, const QString &loadedFolder, const QString &what, bool lockTaken)
{
    if (target.isEmpty())
        return QStringLiteral("Не указана папка для графика.");
    const QString shown = QDir::toNativeSeparators(target);
    if (sameFolder(target, loadedFolder))
        return QStringLiteral("«%1» — папка этого графика. %2 записывается в другую, пустую папку.").arg(shown, what);
    const QFileInfo info(target);
    if (!info.exists())
        return {};
    if (!info.isDir())
        return QStringLiteral("«%1» — не папка.").arg(shown);
    QStringList entries =
        QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // With lockTaken, the caller's own lock file would otherwise make the folder look non-empty.
    if (lockTaken)
        entries.removeOne(FolderLock::fileName());
    if (entries.isEmpty())
        return {};
    // At most three names are shown, in name order: with five entries the message lists the first
    // three and "…".
    QStringList some = entries.mid(0, 3);
    if (entries.size() > 3)
        some << QStringLiteral("…");
    return QStringLiteral("Папка «%1» не пуста (%2). %3 записывается в пустую папку, чтобы не смешать его с другими "
                          "файлами.").arg(shown, some.join(QStringLiteral(", ")), what);
}

// The absolute path is fixed at construction, so a later change of the working directory does not
// move it.
MadeFolder::MadeFolder(const QString &target) : folder_(QFileInfo(target).absoluteFilePath()) {}

MadeFolder::~MadeFolder()
{
    // rmdir removes only an empty folder, and only the one this object made. Parent folders made
    // by mkpath stay.
    if (created_ && !keep_)
        QDir().rmdir(folder_);
}

bool MadeFolder::make(Desktop &desktop)
{
    // An existing path is used as it is and is never removed by this object.
    if (QFileInfo::exists(folder_))
        return true;
    if (!QDir().mkpath(folder_)) {
        desktop.showSystemError(QStringLiteral("Не удалось создать папку\n") + QDir::toNativeSeparators(folder_));
        return false;
    }
    created_ = true;
    return true;
}

bool writeScheduleFolder(TableSet &catalogues, int year, const QString &client, const QString &target, Desktop &desktop,
                         FileSystem *fs, const std::function<void(TableSet &)> &fill)
{
    MadeFolder made(target);
    if (!made.make(desktop))
        return false;
    const QString &folder = made.path();
    bool ok = false;
    {
        // The document lives in this inner block, so it is destroyed before made is kept or, at
        // return, removes the folder.
        Document next(desktop);
        if (fs)
            next.setFileSystem(*fs);
        TableSet &t = next.tables();
        for (const StoredTable &stored : catalogues.storedTables())
            if (!catalogues.isScheduleData(stored.table))
                copyTable(*stored.table, *t.tableByName(stored.table->name()));

        Table &setup = t.tSetup;
        setup.insert();
        setup.fieldByName(u"year").setAsInteger(year);
        setup.fieldByName(u"client_name").setAsString(client);
        setup.post();

        // Opened empty before fill, so the caller can insert rows into them.
        t.tSchedule.open();
        t.tVendorNumbers.open();
        t.tVerifications.open();
        if (fill)
            fill(t);

        // The document writes its tables through Save As, the one writer of every save.
        next.bindNewFolder(folder);
        ok = next.saveAs(folder);
    }
    if (ok)
        made.keep();
    return ok;
}

} // namespace tabulon
