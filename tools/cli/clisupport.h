#pragma once
// What the commands of tabulon-cli share: the output streams, the usage text, errors, arguments
// and a data folder loaded as the program loads it.
#include "consoledesktop.h"
#include "data/document.h"
#include "data/documentview.h"
#include "data/folderlock.h"
#include "schedule/scheduledocument.h"

#include <QFileInfo>
#include <QStringList>
#include <QTextStream>
#include <map>

namespace tabulon::cli {

QTextStream &out();
QTextStream &err();

// --help: the usage text, with the options and exit codes, on standard output; returns 0.
int help();
// --version: "tabulon-cli (Графики) VERSION"; returns 0.
int version();
// Prints the problem and the usage text on standard error; returns the exit code 2.
int usage(const QString &problem = {});
// Prints "tabulon-cli: text"; returns the exit code 1.
int fail(const QString &text);

// The arguments of a command: names that stand alone, and the values of the options it takes.
struct Arguments
{
    QStringList positional;
    std::map<QString, QString> options;
    QString value(const char *name) const
    {
        const auto it = options.find(QString::fromLatin1(name));
        return it == options.end() ? QString() : it->second;
    }
};

// Splits args into positional names (at most maxPositional) and the options named; an error text
// when something else stands there.
QString parseArguments(const QStringList &args, const QStringList &optionNames, int maxPositional, Arguments &out);

// A data folder loaded as the program loads it, with the schedule rules at work.
struct LoadedFolder
{
    ConsoleDesktop desktop;
    ScheduleDocument doc{desktop};

    // False, with the reason in problem, when the folder does not exist.
    bool load(const QString &folder, QString &problem)
    {
        const QFileInfo info(folder);
        if (!info.exists() || !info.isDir()) {
            problem = QStringLiteral("папка «%1» не найдена").arg(folder);
            return false;
        }
        doc.setFolder(info.absoluteFilePath());
        SilentDocumentView view;
        doc.load(view);
        return true;
    }
};

// A data folder that a command writes, under its lock for the whole write, as the program holds
// it while the folder is open: a second writer, in the program or on the command line, is
// refused meanwhile. The lock is given up, and a folder made for the write that stayed empty is
// removed, when this goes.
class FolderWrite
{
public:
    FolderWrite() = default;
    FolderWrite(const FolderWrite &) = delete;
    FolderWrite &operator=(const FolderWrite &) = delete;
    ~FolderWrite();

    // Makes folder when it is missing and takes its lock; a stale lock is taken over with a note.
    // Empty when the folder may be written, else the reason for fail(). A lock held elsewhere
    // refuses, or when ignoreOption was given (ignored), stays and the folder is written anyway.
    QString begin(const QString &folder, const QString &ignoreOption = {}, bool ignored = false);

private:
    FolderLock lock_;
    QString made_;
};

// The commands of plancommands.cpp.
int listDue(const QStringList &args);
int nextYear(const QStringList &args);
int newSchedule(const QStringList &args);
// importcommand.cpp.
int importList(const QStringList &args);
// mergecommand.cpp.
int mergeFolders(const QStringList &args);

} // namespace tabulon::cli
