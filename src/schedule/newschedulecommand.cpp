/*
 * Checks and carries out a request for a new client's schedule folder. problem runs its checks in
 * order (client and year, then the catalogue folder and its catalogue files, then the target) and
 * returns the first complaint. run shows that complaint as a warning, or else writes through
 * writeScheduleFolder. The catalogues come either from the open tables or from the chosen folder
 * loaded afresh. A folder loaded afresh is refused when any catalogue lost data while being read.
 */
#include "newschedulecommand.h"

#include "data/desktop.h"
#include "data/documentview.h"
#include "data/tableset.h"
#include "schedulefolderwriter.h"
#include "scheduledocument.h"
#include "scheduleproperties.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

namespace {

const QString kWhat = QStringLiteral("Новый график");

// The catalogue files a folder lacks (the schedule and serial numbers may be missing).
QStringList missingCatalogues(const QString &folder)
{
    TableSet names;
    QStringList missing;
    // Tables that isScheduleData marks are skipped: only the catalogue files must exist, as plain
    // files directly in the folder.
    for (const StoredTable &stored : names.storedTables())
        if (!names.isScheduleData(stored.table) && !QFileInfo(QDir(folder).filePath(stored.fileName)).isFile())
            missing << stored.fileName;
    return missing;
}

} // namespace

QString NewScheduleCommand::problem(const NewSchedule &r, const QString &loadedFolder)
{
    // Each check returns at once, so the user sees a single reason, and the target is only checked
    // once the catalogues pass.
    if (const QString p = clientAndYearProblem(r.client, r.year); !p.isEmpty())
        return p;
    if (r.catalogueFolder.isEmpty())
        return QStringLiteral("Укажите папку, из которой взять справочники.");
    if (!QFileInfo(r.catalogueFolder).isDir())
        return QStringLiteral("Папки справочников «%1» нет.").arg(QDir::toNativeSeparators(r.catalogueFolder));
    if (const QStringList missing = missingCatalogues(r.catalogueFolder); !missing.isEmpty())
        return QStringLiteral("В папке «%1» нет справочников: %2.")
            .arg(QDir::toNativeSeparators(r.catalogueFolder), missing.join(QStringLiteral(", ")));
    return newFolderProblem(r.target, loadedFolder, kWhat);
}

bool NewScheduleCommand::run(const NewSchedule &r, TableSet *open, const QString &loadedFolder)
{
    if (const QString p = problem(r, loadedFolder); !p.isEmpty()) {
        desktop_.message(Message{p, QStringLiteral("Графики"), MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning});
        return false;
    }
    BusyCursor busy(desktop_);
    // Without open tables, even the loaded folder is read from disk through the path below.
    if (open && sameFolder(r.catalogueFolder, loadedFolder))
        return writeScheduleFolder(*open, r.year, r.client.trimmed(), r.target, desktop_, fs_);

    // Another folder's catalogues, read as the program reads any folder; one that lost rows on the
    // way is not copied half.
    ScheduleDocument source(desktop_);
    source.setFolder(r.catalogueFolder);
    SilentDocumentView view;
    source.load(view);
    QStringList lost;
    // Only losses in catalogue files count: a loss in schedule.txt, vendor_numbers.txt or
    // config.ini does not refuse the new folder.
    for (const LoadProblem &p : source.loadReport().problems())
        if (p.loss && p.file != QStringLiteral("schedule.txt") && p.file != QStringLiteral("vendor_numbers.txt")
            && p.file != QStringLiteral("config.ini"))
            lost << (p.line > 0 ? QStringLiteral("%1, строка %2: %3").arg(p.file).arg(p.line).arg(p.reason)
                                : QStringLiteral("%1: %2").arg(p.file, p.reason));
    if (!lost.isEmpty()) {
        // At most the first ten losses are listed, which keeps the warning short however much was
        // lost.
        desktop_.message(Message{QStringLiteral("Справочники папки «%1» прочитаны не полностью, новый график не создан:\n%2")
                                     .arg(QDir::toNativeSeparators(r.catalogueFolder), lost.mid(0, 10).join(u'\n')),
                                 QStringLiteral("Графики"), MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning});
        return false;
    }
    return writeScheduleFolder(source.tables(), r.year, r.client.trimmed(), r.target, desktop_, fs_);
}

} // namespace tabulon
