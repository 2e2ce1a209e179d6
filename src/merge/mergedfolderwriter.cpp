/*
 * Reads config.ini as raw bytes, checks where a merged folder may go, and writes a FolderMerge's
 * result into a new folder. The tables are filled from the merge and written through one
 * AtomicSave together with the merged config.ini. The target folder is kept only after that save
 * commits.
 */
#include "mergedfolderwriter.h"

#include "data/atomicsave.h"
#include "data/desktop.h"
#include "data/filesystem.h"
#include "data/tableset.h"
#include "data/tfiler.h"
#include "foldermerge.h"
#include "schedule/schedulefolderwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace tabulon::merge {

std::optional<QByteArray> readSettingsFile(const QString &folder, QString *problem)
{
    const QString path = QDir(folder).filePath(QStringLiteral("config.ini"));
    const QFileInfo info(path);
    // A missing file gives none without a problem; a symlink goes on to the checks below even when
    // its target is missing.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    QFile file(path);
    // A path that is not a regular file, or cannot be opened, sets the reason in problem.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("файл «%1» не прочитан").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return file.readAll();
}

QString mergeTargetProblem(const QString &target, const QStringList &merged, bool lockTaken)
{
    // Any of the merged folders is refused first; after that, the general check for a new folder
    // applies.
    for (const QString &folder : merged)
        if (sameFolder(target, folder))
            return QStringLiteral("«%1» — одна из объединяемых папок. Объединённый график записывается в другую, "
                                  "пустую папку.")
                .arg(QDir::toNativeSeparators(target));
    return newFolderProblem(target, QString(), QStringLiteral("Объединённый график"), lockTaken);
}

bool writeMergedFolder(const FolderMerge &merge, const QString &target, Desktop &desktop, FileSystem *fs)
{
    FileSystem &files = fs ? *fs : FileSystem::native();
    // The folder made here is removed again unless keep() is called.
    MadeFolder made(target);
    if (!made.make(desktop))
        return false;
    const QString &folder = made.path();

    TableSet out;
    // These tables are opened so that fill can put rows into them.
    out.tSchedule.open();
    out.tVendorNumbers.open();
    out.tVerifications.open();
    merge.fill(out);
    // Every instrument, not only those of the current group; every serial number, not only
    // those of the current schedule row.
    out.tInstruments.setIndexName(QString());
    out.tVendorNumbers.setIndexName(QString());
    out.tVerifications.setIndexName(QString());

    const QDir dir(folder);
    AtomicSave save(files);
    std::vector<std::unique_ptr<Tfiler>> filers; // they close their tables: kept until the save is done
    bool ok = true;
    for (const StoredTable &stored : out.storedTables()) {
        // A file a folder may lack stays away while it holds nothing (as a save leaves it).
        if (stored.optional && stored.table->totalRowCount() == 0)
            continue;
        const QString path = dir.filePath(stored.fileName);
        filers.push_back(std::make_unique<Tfiler>(path, *stored.table, desktop));
        filers.back()->setFileSystem(files);
        // The first table that fails to write stops the loop, and nothing is committed.
        if (!(ok = filers.back()->writeInto(save, path)))
            break;
    }
    // config.ini is written only when every table succeeded and the merge keeps one.
    if (const std::optional<QByteArray> settings = merge.mergedSettings(); ok && settings) {
        const QString ini = dir.filePath(QStringLiteral("config.ini"));
        ok = save.begin(ini) && save.write(*settings) && save.end();
    }
    if (!ok || !save.commit()) {
        desktop.showSystemError(save.error());
        return false;
    }
    // Reached only after the commit, so a failure leaves no folder behind.
    made.keep();
    return true;
}

} // namespace tabulon::merge
