#pragma once
// What the print dialog needs of the window that opens it: the window itself, its report engine,
// its tables by component name, its controls in tab order, and the Desktop. Record grid windows
// implement it; the print dialog knows no window class.
#include <QString>
#include <QStringView>
#include <QWidget>
#include <vector>


namespace memtable {
class Table;
}

namespace tabulon {

class Desktop;

namespace report {
class Report;
}

class PrintOwner
{
public:
    virtual ~PrintOwner() = default;
    virtual QWidget *printOwnerWindow() = 0;
    // The window's report engine `frReport`; it outlives every print dialog.
    virtual report::Report &printReport() = 0;
    // The cursor the window's reports read for a table by its component name ("tSchedule",
    // "tMeasureTypes"...), or nullptr. Linking it changes what the reports read, not the grids.
    virtual memtable::Table *printTable(QStringView componentName) = 0;
    // The window's controls in tab order, depth first (a container followed by its controls).
    virtual std::vector<QWidget *> printControls() const = 0;
    virtual Desktop &printDesktop() = 0;
    // What a grid's printout is titled (and its print job named): the window's title unless the
    // window knows better.
    virtual QString printTitle(const QWidget &grid) const { return grid.window()->windowTitle(); }
    // How many first columns of a grid name a row, repeated on every page across.
    virtual int printKeyColumns(const QWidget &) const { return 1; }
};

} // namespace tabulon
