#pragma once
// The grid printer: prints a data grid as a table, the columns and titles as the grid shows
// them and every row of its table, at once on a printer or in a preview that can itself print
// and set up page and printer. The table is fitted to the page width: shrunk, and printed
// across the sheet when it is much wider than an upright page; only columns that even then do
// not fit go on to further pages. Titles wrap.
#include "datagridsheet.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QWidget;

namespace grid {

class DataGrid;

class GridPrinter : public QObject
{
    Q_OBJECT
public:
    enum class Units { MM, Inches };

    explicit GridPrinter(QObject *parent = nullptr);
    ~GridPrinter() override;

    void setGrid(DataGrid *grid) { grid_ = grid; }
    DataGrid *grid() const { return grid_; }
    // The printer printouts go to; without one, a printer of the printer's own (the default).
    void setPrinter(QPrinter *printer) { printer_ = printer; }
    QPrinter *printer() const;

    Units units = Units::MM;
    QString pageHeaderText, pageFooterText;
    QFont pageHeaderFont, pageFooterFont;
    // The list's title: at the head of every page (where pageHeaderText is empty) and the print
    // job's name. Every page also says «Лист N из M».
    QString title;
    // The first columns, which name a row: repeated on every page across when the columns do not
    // fit one page width.
    int keyColumns = 1;

    // Prints the grid at once, without a print dialog; false when nothing could be printed.
    bool Print();
    // Shows the preview window modally; it returns when the window closes. A print from the
    // preview that the printer does not take calls printFailed.
    void Preview(QWidget *parent = nullptr);
    std::function<void()> printFailed;
    // How a print from the preview goes on paper: given the printer and the work that prints
    // (false when the printer did not take the pages), it runs the work, or does not, and answers
    // false only when the work failed. Unset, the work just runs. The program wraps it in the
    // print queue's checks.
    std::function<bool(QPrinter &, const std::function<bool()> &print)> printOnPaper;

    // The print job's name: the title, or the program's name.
    QString jobName() const;
    // The footer's page number.
    static QString pageNumberText(int page, int pageCount);

    // Paints the sheet page by page onto an open painter of printer; returns the page count.
    // Columns are narrowed to what their texts need, never widened past their screen width.
    int paint(QPainter &painter, QPrinter &printer, const GridSheet &sheet) const;
    // The pages a sheet takes on printer: (column groups, rows per page) as laid out by paint.
    int pageCount(QPrinter &printer, const GridSheet &sheet) const;
    // How the sheet goes across printer's page: the shrink factor (1: printed at screen size)
    // and the number of column strips (1: every column on each page). Sheets too wide even for
    // the smallest readable size go on in strips.
    double fit(QPrinter &printer, const GridSheet &sheet) const;
    int columnStrips(QPrinter &printer, const GridSheet &sheet) const;
    // The sheet's columns on each page across, the key columns first on every page after the first.
    std::vector<std::vector<int>> pageColumns(QPrinter &printer, const GridSheet &sheet) const;

private:
    QPointer<DataGrid> grid_;
    QPrinter *printer_ = nullptr;
    mutable std::unique_ptr<QPrinter> ownPrinter_;
};

// The header and footer font of the grid printout: "MS Sans Serif", 8 points, regular.
QFont gridPrinterPageFont();

} // namespace grid
