#pragma once
// Tells the user when a print goes nowhere. Before printing it asks the spooler about the
// printer: one that is gone or refuses jobs is not printed to, and for a stopped one the user
// decides whether the job may wait in its queue. After the pages are handed over it looks for
// the job for about a second and says so when it was cancelled, aborted or is kept waiting.
// What the spooler cannot tell is not guessed at: the print goes on as it did without it.
#include "printspooler.h"

#include <functional>

namespace tabulon::report {
class ReportHost;
}

namespace tabulon {

// The printer's state in a word or two for the printer list; empty when it is ready or unknown.
QString printerStateNote(const PrinterState &state);

// What to do before printing on a printer in that state.
enum class BeforePrint { Print, Refuse, Ask };
BeforePrint decideBeforePrint(const PrinterState &state);
// The message for a printer not to print to (Refuse) or the question for a stopped one (Ask).
QString beforePrintText(const QString &printer, const PrinterState &state);

// The message for a job in that state, given the printer's state now; empty when there is nothing
// to tell (printed, printing, or still waiting on a printer that runs).
QString jobFateText(const QString &printer, const QString &title, JobFate fate, const PrinterState &state);

class PrintJobCheck
{
public:
    // printer: the queue's name, empty for a file or no printer (then nothing is checked);
    // title: the job's name as the printer is given it.
    PrintJobCheck(PrintSpooler &spooler, report::ReportHost &host, const QString &printer, const QString &title);

    // False when the print should not start: the user was told why, or declined.
    bool beforePrint();
    // After the print was handed to the spooler.
    void afterPrint();

    // How long afterPrint looks for the job: polls times pollMs, about a second.
    int polls = 8;
    int pollMs = 125;
    // Waits between polls; tests wait for nothing.
    std::function<void(int ms)> pause;

private:
    void tell(const QString &text, bool waiting);

    PrintSpooler &spooler_;
    report::ReportHost &host_;
    QString printer_, title_;
    QDateTime started_;
    bool askedAboutStop_ = false;
};

} // namespace tabulon
