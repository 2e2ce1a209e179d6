// Printing from the main window: whatever the print dialog does with the schedule's templates
// or with the grid, the user comes back to the grid as it was — the same current row, filter
// and order — and the grid's table has no master; the templates read cursors of their own,
// grouped by measurement kind.
#include "appfixture.h"
#include "grid/gridmodel.h"
#include "grid/gridprinter.h"
#include "printing/printdlg.h"
#include "printing/printerchoice.h"

#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>

namespace tabulon::test {
namespace {

// What the user sees of the schedule grid and its table.
struct GridState
{
    memtable::RowId row;
    QString filterText;
    bool filtered;
    QStringList sortFields, sortDesc;
    QString indexName;
    const memtable::Table *master;
    int rows;
    int gridRow;

    static GridState of(TfmMain &w)
    {
        Table &s = w.tables().tSchedule;
        return {s.bookmark(), s.filterText(), s.filtered(), s.sortFields(), s.sortDescFields(), s.indexName(),
                s.master(), s.recordCount(), w.dbgData->gridModel()->currentRow()};
    }
    bool operator==(const GridState &) const = default;
};

// Closes the next window that opens above the print dialog (a preview).
void closeAbove(QWidget *dialog)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m != dialog) {
            m->close();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

struct PrintingFromTheMainWindow : AppTest
{
    TestFolder out;

    // Opens the print dialog from the menu command and runs work in it before it is closed.
    void inPrintDialog(TfmMain &w, const std::function<void(TdlgPrint &)> &work)
    {
        bool ran = false;
        whenModal([&] {
            auto *dialog = qobject_cast<TdlgPrint *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            work(*dialog);
            ran = true;
            dialog->reject();
        });
        w.updateMainActions();
        w.acPrint->trigger();
        EXPECT_TRUE(ran);
    }
};

TEST_F(PrintingFromTheMainWindow, LeavesTheGridsRowFilterAndOrderAsTheyWere)
{
    // The grouped sample from a report folder of the test's own.
    const QString reports = out.filePath("reports");
    ASSERT_TRUE(QDir().mkpath(reports));
    ASSERT_TRUE(QFile::copy(QDir(demoFolder()).filePath("../reports/График поверки СИ.frf"),
                            QDir(reports).filePath("g.frf")));
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    const QString printed = out.filePath("printed.pdf");
    currentPrinter().setOutputFileName(printed);

    TfmMain &w = openDemo();
    w.show();
    // Order by month, then only the rows from June on; the fourth of them current.
    w.dbgData->clickTitle(w.dbgData->columnIndex("schedule_month"));
    w.dbgData->applySorting();
    w.dbgData->setFilterRowVisible(true);
    w.dbgData->setColumnFilter(w.dbgData->columnIndex("schedule_month"), ">=6");
    w.dbgData->applyFilter();
    Table &s = schedule();
    ASSERT_TRUE(s.filtered());
    ASSERT_FALSE(s.sortFields().isEmpty());
    ASSERT_GT(s.recordCount(), 4);
    ASSERT_LT(s.recordCount(), 420);
    s.setPosition(3);
    const GridState before = GridState::of(w);

    struct Case
    {
        const char *name;
        bool grid; // «Активный список», else the template
        std::function<void(TdlgPrint &)> run;
        QString file; // what the run writes
    };
    const Case cases[] = {
        {"print the template", false, [](TdlgPrint &d) { d.acAcceptExecute(); }, printed},
        {"preview the template", false, [](TdlgPrint &d) { closeAbove(&d), d.acPreviewExecute(); }, {}},
        {"export the template", false,
         [&](TdlgPrint &d) {
             desktop.expectSaveFile(out.filePath("g.txt"), 4);
             d.acExportExecute();
         },
         out.filePath("g.txt")},
        {"print the grid", true, [](TdlgPrint &d) { d.acAcceptExecute(); }, printed},
        {"export the grid", true,
         [&](TdlgPrint &d) {
             desktop.expectSaveFile(out.filePath("grid.txt"), 4);
             d.acExportExecute();
         },
         out.filePath("grid.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(printed);
        inPrintDialog(w, [&](TdlgPrint &d) {
            d.ReportsFolder = reports;
            TdlgPrint::FillReportsList(d.lbReportsList, reports);
            d.selectIndex(d.findEntry("g"));
            if (c.grid)
                d.rgCurrentGrid->click();
            d.updateActions();
            c.run(d);
        });
        if (!c.file.isEmpty()) {
            EXPECT_GT(QFileInfo(c.file).size(), 0) << "the run wrote something";
        }
        EXPECT_TRUE(GridState::of(w) == before);
        EXPECT_EQ(s.bookmark(), before.row);
        EXPECT_EQ(s.filterText(), before.filterText);
        EXPECT_EQ(s.sortFields(), before.sortFields);
        EXPECT_EQ(s.master(), nullptr);
        // The templates' schedule follows the kinds on cursors of its own.
        EXPECT_EQ(w.printTable(u"tSchedule")->master(), w.printTable(u"tMeasureTypes"));
    }
    desktop.verifyDone();
}

// The schedule grid prints under the schedule's title (the print job takes it too), with its
// kind, department and instrument on every page across.
TEST_F(PrintingFromTheMainWindow, TheGridPrintsUnderTheSchedulesTitle)
{
    TfmMain &w = openDemo();
    w.show();
    inPrintDialog(w, [&](TdlgPrint &d) {
        ASSERT_EQ(d.pdbgPrint->grid(), w.dbgData);
        EXPECT_EQ(d.pdbgPrint->title,
                  QStringLiteral("График поверки (калибровки) средств измерений на 2027 год — ПАО «Северный трубный завод»"));
        EXPECT_EQ(d.pdbgPrint->jobName(), d.pdbgPrint->title);
        EXPECT_EQ(d.pdbgPrint->keyColumns, 3);
    });
}

} // namespace
} // namespace tabulon::test
