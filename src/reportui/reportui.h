#pragma once
// What the program does with a report on screen and on paper: the preview, the designer and
// printing the prepared pages. The engine (report/report.h) prepares and exports headlessly;
// these open its windows. Where the report has no host, they answer with plain Qt dialogs.
#include "report/report.h"

class QPrinter;
class QWidget;

namespace tabulon::reportui {

// Prepares the report and shows it in the modal preview window, with the warnings of the
// preparation beside it. The preview's Print uses printer (the printer of the run), else its own.
void showReport(report::Report &report, QWidget *parent = nullptr, QPrinter *printer = nullptr);
// Shows the prepared pages (prepared or loaded) in the modal preview window.
void showPreparedReport(report::Report &report, QWidget *parent = nullptr, QPrinter *printer = nullptr);
// Opens the designer modally on the template; the report's FileName then names the file saved
// last. Its preview prints on printer.
void designReport(report::Report &report, QWidget *parent = nullptr, QPrinter *printer = nullptr);
// Prints the prepared pages at once, without a dialog, on printer or else the system's default
// printer. pageList ("1,3-5") counts when range is PageList. False when the printer could not
// take the pages; the printer's settings are kept.
bool printPreparedReport(report::Report &report, QPrinter *printer, const QString &pageList, int copies, bool collate,
                         report::PrintRange range);

} // namespace tabulon::reportui
