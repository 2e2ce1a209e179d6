#pragma once
// The files of a merge: config.ini read as it is from the folders merged, and the merged folder
// written into a new one, all or nothing, through the writer every save uses.
#include <QByteArray>
#include <QString>
#include <optional>

namespace tabulon {
class Desktop;
class FileSystem;
}

namespace tabulon::merge {

class FolderMerge;

// config.ini of folder as its bytes; none when the folder has none. A config.ini that cannot be
// read (a folder, no permission) gives none too, with the reason in problem.
std::optional<QByteArray> readSettingsFile(const QString &folder, QString *problem = nullptr);

// Why target cannot take the merged folder, or an empty text when it can: an empty folder (or
// one that does not exist yet) that is none of the folders merged. With lockTaken the folder's
// lock, which the caller took for the write, does not count.
QString mergeTargetProblem(const QString &target, const QStringList &merged, bool lockTaken = false);

// Writes the merged folder (every conflict resolved) into target, created when missing: the ten
// tables and, when the merge keeps one, config.ini as the side it came from holds it. False
// when something failed; the desktop has shown why, and target holds none of the files (a
// folder made for it is removed again).
bool writeMergedFolder(const FolderMerge &merge, const QString &target, Desktop &desktop, FileSystem *fs = nullptr);

} // namespace tabulon::merge
