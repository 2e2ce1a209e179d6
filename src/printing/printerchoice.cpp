#include "printerchoice.h"

#include "pagesetupdlg.h"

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
    TdlgPageSetup dialog(pageChoiceOf(currentPrinter()), QPrinterInfo::availablePrinterNames(),
                         QPrinterInfo::defaultPrinterName(), owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    applyPageChoice(currentPrinter(), dialog.choice());
    return true;
}

void setPageSetupDialog(std::function<bool(QPrinter &, QWidget *)> dialog) { dialogHook() = std::move(dialog); }

} // namespace tabulon
