/*
 * Runs a print callback between the spooler checks of PrintJobCheck and turns the result into a
 * PrintOutcome. The outcome is Refused when the check before printing says no, Failed when the
 * callback returns false, and Printed otherwise. Only queues of system printers are asked.
 */
#include "checkedprint.h"

#include "printing/printjobcheck.h"

#include <QPrinter>

namespace tabulon::reportui {

QString queueOf(const QPrinter &printer)
{
    // A native printer that has an output file set writes to that file, so it has no queue to ask.
    return printer.outputFormat() == QPrinter::NativeFormat && printer.outputFileName().isEmpty() ? printer.printerName()
                                                                                                 : QString();
}

PrintOutcome printChecked(QPrinter &printer, report::ReportHost &host, const QString &title,
                          const std::function<bool()> &print)
{
    PrintJobCheck check(printSpooler(), host, queueOf(printer), title);
    if (!check.beforePrint())
        return PrintOutcome::Refused;
    if (!print())
        return PrintOutcome::Failed;
    check.afterPrint();
    return PrintOutcome::Printed;
}

} // namespace tabulon::reportui
