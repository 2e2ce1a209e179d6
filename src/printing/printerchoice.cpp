#include "printerchoice.h"

#include <QPageSetupDialog>
#include <QPrinter>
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
    QPageSetupDialog dialog(&currentPrinter(), owner);
    return dialog.exec() == QDialog::Accepted;
}

void setPageSetupDialog(std::function<bool(QPrinter &, QWidget *)> dialog) { dialogHook() = std::move(dialog); }

} // namespace tabulon
