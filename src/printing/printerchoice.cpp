/*
 * Keeps one high-resolution printer for the whole run and shows the page-setup dialog over it.
 * When setPageSetupDialog has installed a function, that function answers in place of the dialog.
 * Otherwise each available printer is listed with a note on its spooler state.
 */
#include "printerchoice.h"

#include "pagesetupdlg.h"
#include "printjobcheck.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace tabulon {

namespace {

std::function<bool(QPrinter &, QWidget *)> &dialogHook()
{
    static std::function<bool(QPrinter &, QWidget *)> hook;
    return hook;
}

} // namespace

QPrinter &currentPrinter()
{
    static QPrinter *printer = new QPrinter(QPrinter::HighResolution); // lives for the whole run
    return *printer;
}

bool showPageSetup(QWidget *owner)
{
    if (dialogHook())
        return dialogHook()(currentPrinter(), owner);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    QHash<QString, QString> notes;
    for (const QString &p : printers)
        notes.insert(p, printerStateNote(printSpooler().printerState(p)));
    TdlgPageSetup dialog(pageChoiceOf(currentPrinter()), printers, QPrinterInfo::defaultPrinterName(), owner, notes);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The printer changes only on confirmation, so a cancelled dialog leaves paper, margins and
    // printer as they were.
    applyPageChoice(currentPrinter(), dialog.choice());
    return true;
}

void setPageSetupDialog(std::function<bool(QPrinter &, QWidget *)> dialog) { dialogHook() = std::move(dialog); }

} // namespace tabulon
