#pragma once
// The printer of this run: the page-setup dialog ("Выбор принтера") sets its paper, orientation,
// margins and printer, and every later printout of the run, of a template or of a grid, uses it.
// Nothing of it is stored.
#include <functional>

class QPrinter;
class QWidget;

namespace tabulon {

QPrinter &currentPrinter();

// Shows the page-setup dialog over owner on the current printer; true when it was confirmed.
bool showPageSetup(QWidget *owner);

// Tests replace the dialog: the function gets the printer and answers as the user would.
void setPageSetupDialog(std::function<bool(QPrinter &, QWidget *)> dialog);

} // namespace tabulon
