#pragma once
// Writes a next-year plan as a complete data folder: the catalogues as they are, config.ini with
// the next year and the same client, the planned schedule, serial numbers and the units'
// verification records. It goes through
// the document's Save As, so the folder is written all or nothing; the loaded folder is never
// touched.
#include <QString>

namespace tabulon {

class Desktop;
class FileSystem;
class TableSet;
struct NextYearPlan;

// Why target cannot take next year's schedule, or an empty text when it can: it must be an
// empty folder (or not exist yet) and not the loaded folder. With lockTaken the folder's lock,
// which the caller took for the write, does not count.
QString nextYearTargetProblem(const QString &target, const QString &loadedFolder, bool lockTaken = false);

// Writes plan, made from source, into target (created when missing). False when something failed;
// the desktop has shown why, and target holds none of the files.
bool writeNextYear(TableSet &source, const NextYearPlan &plan, const QString &target, Desktop &desktop,
                   FileSystem *fs = nullptr);

} // namespace tabulon
