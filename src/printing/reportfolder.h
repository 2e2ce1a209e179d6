#pragma once
// Where the print dialog keeps report templates for this user. A program run from a folder the
// user can write (an unpacked or portable copy, a build tree) keeps them beside itself, with the
// templates shipped there. An installed program's folder belongs to the system: its user gets a
// folder of their own in the platform's data location, created on first use and given the
// shipped templates, so that templates can be designed, saved, added and deleted.
#include "data/filesystem.h"

#include <QString>

namespace tabulon {

struct ReportPlaces
{
    QString programFolder; // where the program lies
    QString shippedFolder; // where the shipped templates are installed (may be programFolder)
    QString userFolder;    // the user's own folder for templates
};

class ReportFolder
{
public:
    // The places of this program and user: shipped templates in "share/tabulon/reports" beside
    // "bin/" when installed, else beside the program; the user's folder "Tabulon/Отчеты" in the
    // platform's data location.
    static ReportPlaces standard();

    // The folder to list: the program's when the templates are shipped there and it can be
    // written, else the user's folder (created and seeded as needed); the program's folder again
    // when not even that can be made.
    static QString resolve(const ReportPlaces &places, FileSystem &fs = FileSystem::native());

    // Copies into user every shipped template never copied before. A template the user changed
    // or deleted stays as the user left it; one shipped later arrives at the next call.
    static void seed(const QString &shipped, const QString &user);

    // Whether a file can be created in folder (tried, then removed).
    static bool writable(const QString &folder, FileSystem &fs);

    // The list of templates already copied, kept in the user's folder.
    static QString manifestName() { return QStringLiteral(".seeded"); }
};

} // namespace tabulon
