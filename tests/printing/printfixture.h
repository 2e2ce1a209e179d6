/*
 * Sets up print dialog tests. It creates one QApplication for the whole process, loads the demo
 * folder into a schedule document, and builds a record grid window over that document's tables. It
 * can then open a print dialog over that window. SetUp must load the document before building the
 * window, because the window's grids bind to the document's tables. TearDown works in reverse: it
 * rejects any dialog still open, lets pending events run, drops the window and checks the scripted
 * desktop last. Each test's printout goes to a PDF in its own temporary folder, so printed() can
 * judge from the file's size.
 */
#pragma once
// The print dialogs' fixture: a small record grid window holding the demo folder's tables, the
// scripted desktop, and the printer of the run aimed at a PDF file.
#include "app/storageform.h"
#include "data/document.h"
#include "data/documentview.h"
#include "data/registry.h"
#include "grid/gridprinter.h"
#include "memtable/table.h"
#include "printing/printdlg.h"
#include "printing/printerchoice.h"
#include "export/schedulecolumns.h"
#include "printing/scheduleprintdlg.h"
#include "report/reportfonts.h"
#include "schedule/scheduledocument.h"
#include "schedule/schedulereportsource.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"
#include "xlsreader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tabulon::test {

using memtable::Table;

// The application is created only on the first call and never deleted here, so it lasts for the
// whole test process; the report fonts are registered once, right after it exists.
inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    // These are static because QApplication keeps the argc reference and argv pointers it is given
    // for as long as it lives.
    static int argc = 1;
    static char name[] = "printing_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    report::registerReportFonts();
}

// The source directory is a compile-time string literal joined with the name, and nothing checks
// that the file exists.
inline QString sampleTemplate(const QString &name) { return QStringLiteral(TABULON_SOURCE_DIR "/examples/reports/") + name; }

// A record grid window over the schedule, as the main window binds it, with a line editor and a
// second grid over the measurement kinds below it.
class TfmPrintTest : public TfmStorage
{
public:
    TfmPrintTest(Desktop &d, Registry &r, TableSet &t) : TfmStorage(d, r, nullptr, QStringLiteral("TfmPrintTest"), false)
    {
        // The static_cast assumes the storage form's place area is laid out with a QVBoxLayout;
        // the extra line editor and kinds grid are stacked below what is already there.
        auto *lay = static_cast<QVBoxLayout *>(place->layout());
        edNote = new QLineEdit(place);
        edNote->setObjectName("edNote");
        lay->addWidget(edNote);
        dbgKinds = new grid::DataGrid(place);
        dbgKinds->setObjectName("dbgKinds");
        dbgKinds->setTable(&t.tMeasureTypes);
        lay->addWidget(dbgKinds);
        // The schedule columns are set on the main grid before the schedule table is bound as its
        // data set, and the saved layout is restored only after every widget has been added.
        dbgData->setColumns(scheduleGridColumns(&t));
        setDataSet(&t.tSchedule);
        setReportSource(std::make_unique<ScheduleReportSource>(t));
        restoreLayout();
    }
    // These are public so tests can reach the two extra widgets directly.
    QLineEdit *edNote;
    grid::DataGrid *dbgKinds;
};

// Closes the next modal window that opens above the given one (the designer, a preview).
inline void closeNextModal(QWidget *below, int *closed)
{
    // The timer has no parent and deletes itself only once it has closed a window. Until then it
    // polls every 20 ms, so at most one modal window is closed per call, and the int behind closed
    // must outlive it.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *m = QApplication::activeModalWidget();
        if (m && m != below) {
            m->close();
            ++*closed;
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Returns the item texts in row order.
inline QStringList entries(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

struct PrintDialog : ::testing::Test
{
    // The registry's ini file lives in this temporary directory, so each test starts with empty
    // settings.
    QTemporaryDir settings;
    TestFolder reports;
    TestFolder out;
    ScriptedDesktop desktop;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<ScheduleDocument> doc;
    std::unique_ptr<TfmPrintTest> window;
    // This is a QPointer, so it turns null if the dialog is destroyed before TearDown.
    QPointer<TdlgPrint> dlg;

    void SetUp() override
    {
        ensureApplication();
        registry = std::make_unique<Registry>(settings.filePath("settings.ini"));
        doc = std::make_unique<ScheduleDocument>(desktop);
        doc->setFolder(demoFolder());
        // The document is loaded through a view that shows nothing.
        SilentDocumentView view;
        doc->load(view);
        window = std::make_unique<TfmPrintTest>(desktop, *registry, doc->tables());
        window->show();
        // Every printout of the run goes to a PDF file.
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(out.filePath("printed.pdf"));
    }
    void TearDown() override
    {
        // TABULON_SHOTS=folder keeps the last printout of each test there, to be looked at.
        if (const QString shots = qEnvironmentVariable("TABULON_SHOTS"); !shots.isEmpty() && printed())
            QFile::copy(out.filePath("printed.pdf"),
                        shots + u'/' + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".pdf");
        // Any dialog still open is rejected before the window it was built over is destroyed.
        if (dlg)
            dlg->reject();
        // Pending events are processed so that closes and deferred deletions finish before the
        // window goes away.
        QCoreApplication::processEvents();
        window.reset();
        desktop.verifyDone();
    }
    TfmPrintTest &w() { return *window; }
    Table &schedule() { return doc->tables().tSchedule; }

    // Dialog must take the window in its constructor and convert to TdlgPrint*, since it is stored
    // in dlg. The reports folder defaults to the fixture's own folder and is set before show;
    // updateActions runs after the shown dialog has processed its events.
    template <class Dialog = TdlgPrint>
    Dialog *open(const QString &folder = {})
    {
        auto *d = new Dialog(*window);
        dlg = d;
        d->ReportsFolder = folder.isEmpty() ? reports.path() : folder;
        d->show();
        QCoreApplication::processEvents();
        d->updateActions();
        return d;
    }
    void copyTemplate(const QString &name, const QString &as)
    {
        // As a gtest fatal assertion inside a void helper, a failed copy only leaves this
        // function; the calling test goes on unless it checks for fatal failures.
        ASSERT_TRUE(QFile::copy(sampleTemplate(name), reports.filePath(as)));
    }
    void select(const QString &text)
    {
        // findEntry gives a negative row for text that is not listed, and the assertion message
        // then names the missing text.
        const int row = dlg->findEntry(text);
        ASSERT_GE(row, 0) << text.toStdString();
        dlg->selectIndex(row);
    }
    void useGrid()
    {
        dlg->rgCurrentGrid->click();
        dlg->updateActions();
    }
    // A missing file reports size 0, so this is false both when nothing was printed and when the
    // PDF is empty.
    bool printed() const { return QFileInfo(out.filePath("printed.pdf")).size() > 0; }
};

} // namespace tabulon::test
