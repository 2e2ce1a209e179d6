/*
 * Picks the folder of report templates. The program's own folder is used when it holds the
 * templates and a probe file can be written there. Otherwise a folder in the user's data location
 * is used; it is created on demand and given each shipped template once, as recorded in a .seeded
 * list kept in that folder.
 */
#include "reportfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

namespace tabulon {

ReportPlaces ReportFolder::standard()
{
    ReportPlaces p;
    p.programFolder = QCoreApplication::applicationDirPath();
    // E.g. a program in /opt/x/bin looks in /opt/x/share/tabulon/reports; when that is not a
    // folder, templates are read beside the program.
    const QString installed = QDir::cleanPath(QDir(p.programFolder).absoluteFilePath(QStringLiteral("../share/tabulon/reports")));
    p.shippedFolder = QFileInfo(installed).isDir() ? installed : p.programFolder;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    p.userFolder = QDir(data).filePath(QStringLiteral("Tabulon/Отчеты"));
    return p;
}

bool ReportFolder::writable(const QString &folder, FileSystem &fs)
{
    // A random hexadecimal name of eight digits, padded with leading zeros.
    const QString probe = QDir(folder).filePath(
        QStringLiteral(".tabulon-write-test-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const FileSystem::Handle h = fs.createNew(probe, QString());
    if (h == FileSystem::kNoHandle)
        return false;
    fs.close(h);
    fs.remove(probe);
    return true;
}

void ReportFolder::seed(const QString &shipped, const QString &user)
{
    const QDir from(shipped), to(user);
    QFile manifest(to.filePath(manifestName()));
    QSet<QString> done;
    // No manifest yet means nothing was copied, so every shipped template is offered.
    if (manifest.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : manifest.readAll().split('\n'))
            if (!line.isEmpty())
                done.insert(QString::fromUtf8(line));
        manifest.close();
    }
    QStringList added;
    for (const QString &name : from.entryList({QStringLiteral("*.frf")}, QDir::Files)) {
        if (done.contains(name))
            continue;
        // A file of that name that is already there is the user's: it stays.
        if (!QFileInfo::exists(to.filePath(name)) && !QFile::copy(from.filePath(name), to.filePath(name)))
            continue;
        // Made owner-writable so the user can save over it whatever the shipped file's permissions
        // were; a user file that was kept is listed and given the same permissions.
        QFile::setPermissions(to.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        added << name;
    }
    if (added.isEmpty())
        return;
    // Only the new names are appended, one per line, and they are read back at the next call.
    if (manifest.open(QIODevice::Append))
        manifest.write((added.join(u'\n') + u'\n').toUtf8());
}

QString ReportFolder::resolve(const ReportPlaces &places, FileSystem &fs)
{
    // The program folder is tried only when the shipped templates lie there.
    const bool shippedBeside = QDir(places.shippedFolder) == QDir(places.programFolder);
    if (shippedBeside && writable(places.programFolder, fs))
        return places.programFolder;
    if (places.userFolder.isEmpty() || !QDir().mkpath(places.userFolder))
        return places.programFolder;
    // Seeded on every resolve, so templates shipped later reach the user.
    seed(places.shippedFolder, places.userFolder);
    return places.userFolder;
}

} // namespace tabulon
