#pragma once
// The program's command line: help and the version for a terminal (help2man makes the manual page
// from them) and the data folder to open at the start.
#include <QString>
#include <QStringList>

namespace tabulon {

struct StartRequest
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString text;   // what to print before ending: help, version or the error with a hint
    QString folder; // the data folder to open, absolute; empty when none is given
};

// Reads the arguments (the program's path first). A file given instead of a folder stands for the
// folder it lies in, as a file manager passes a table file of a data folder. Needs a
// QCoreApplication: the usage line names the program by its path.
StartRequest readStartCommandLine(const QStringList &arguments, const QString &version);

// Whether the command line asks for help or the version: those are answered before the window's
// application, which needs a screen, is made.
bool asksForText(int argc, const char *const *argv);

// Prints the request's text, help and the version on standard output, an error on standard
// error; the exit code: 0, or 2 after an error.
int answer(const StartRequest &request);

} // namespace tabulon
