#pragma once
// A print on a printer of the system, with the spooler asked before and after it (PrintJobCheck):
// a printer that is gone, refuses jobs or is stopped is reported instead of printing nothing in
// silence. Printers writing to a file are not asked.
#include <QString>
#include <functional>

class QPrinter;

namespace tabulon::report {
class ReportHost;
}

namespace tabulon::reportui {

enum class PrintOutcome {
    Printed,
    Refused, // not started: the user was told why, or chose not to send to a stopped printer
    Failed,  // print answered false: the printer could not take the pages
};

// The spooler's name of printer's queue; empty when it prints to a file.
QString queueOf(const QPrinter &printer);

// Runs print (which prints on printer under the job name title) between the spooler's checks;
// what they find is told through host.
PrintOutcome printChecked(QPrinter &printer, report::ReportHost &host, const QString &title,
                          const std::function<bool()> &print);

} // namespace tabulon::reportui
