// Printing that tells what happened and leaves the user's printer choice alone: a printer that
// cannot print is reported on every path, a template prints on its own paper without changing
// the chosen paper, orientation and margins, "Выбор принтера" chooses a printer, the preview
// saves through every filter and loads what it saved, and the warnings of a preparation are
// shown wherever a template is previewed, printed, exported or checked.
#include "printfixture.h"

#include "grid/datagridsheet.h"
#include "printing/desktopreporthost.h"
#include "printing/pagesetupdlg.h"
#include "reportui/designerwindow.h"
#include "report/preparedfile.h"
#include "reportui/previewwindow.h"
#include "report/templatefile.h"
#include "reportui/warningswindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <numeric>

namespace tabulon::test {
namespace {

// The sheet sizes of a PDF file, in points, in page order.
std::vector<QSizeF> pdfPageSizes(const QByteArray &pdf)
{
    std::vector<QSizeF> out;
    // Only boxes whose origin is 0 0 match, and the two captures are width then height, so an A4
    // sheet turned across yields (842, 595). Reading the bytes as Latin-1 maps each byte to one
    // character, so binary streams elsewhere in the file cannot break the scan.
    static const QRegularExpression box(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    for (auto it = box.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        out.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return out;
}

// The paper the user chose: A4 upright with the small margins a laser printer reports.
QPageLayout chosenLayout()
{
    // Equal 3.53 mm margins on all four sides. The fixture sets the printer to this layout, and
    // tests compare the printer against a fresh copy, so any change a printout leaves behind shows
    // up.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(3.53, 3.53, 3.53, 3.53),
                       QPageLayout::Millimeter);
}

// Compares page size id, orientation and all four margins in millimetres. The 0.01 mm tolerance
// absorbs rounding from unit conversion. On a mismatch the first layout's size name is printed.
void expectSameLayout(const QPageLayout &a, const QPageLayout &b)
{
    EXPECT_EQ(a.pageSize().id(), b.pageSize().id()) << a.pageSize().name().toStdString();
    EXPECT_EQ(a.orientation(), b.orientation());
    const QMarginsF ma = a.margins(QPageLayout::Millimeter), mb = b.margins(QPageLayout::Millimeter);
    EXPECT_NEAR(ma.left(), mb.left(), 0.01);
    EXPECT_NEAR(ma.top(), mb.top(), 0.01);
    EXPECT_NEAR(ma.right(), mb.right(), 0.01);
    EXPECT_NEAR(ma.bottom(), mb.bottom(), 0.01);
}

// Each test starts with the shared printer on the chosen A4 layout and not in full-page mode, so
// its assertions can check that a printout left both untouched.
struct PrintTruth : PrintDialog
{
    void SetUp() override
    {
        PrintDialog::SetUp();
        // Full page is switched off here because the template test checks that it is still off
        // after printing.
        currentPrinter().setFullPage(false);
        currentPrinter().setPageLayout(chosenLayout());
    }
    void TearDown() override
    {
        // The chosen layout is restored even when a test changed it (the page-setup test picks
        // A3), so the next test starts from the same paper.
        currentPrinter().setPageLayout(chosenLayout());
        PrintDialog::TearDown();
    }
    // A template of the report folder holding a field the schedule does not have.
    void writeTemplateWithUnknownField(const QString &name)
    {
        report::ReportTemplate t = report::ReportTemplate::scheduleList();
        // The template's report-title band is found by its kind, not by its position in the band
        // list.
        report::Band &title = t.bands[size_t(t.bandIndex(report::BandKind::ReportTitle))];
        // The text box names a data field that the schedule lacks. Preparing this template
        // therefore raises the warnings the warnings test looks for.
        title.objects.push_back(report::ReportObject::textBox(QRectF(0, 0, 60, 6), QStringLiteral("[Data.\"нет_такого\"]")));
        // The template is written into the reports folder under the given name plus .frf, so
        // select(name) finds it.
        report::writeTemplateFile(t, reports.filePath(name + ".frf"));
    }
};

TEST_F(PrintTruth, APrinterThatCannotPrintIsReportedOnEveryPath)
{
    copyTemplate("Перечень СИ по графику.frf", "p.frf");
    // The output path lies in a folder that does not exist, so writing the PDF fails and every
    // print below must report it.
    currentPrinter().setOutputFileName(out.filePath("no-such-folder/printed.pdf"));
    TdlgPrint *d = open();
    select("p");
    // One case per print mode. The message names the list ("Список") in grid mode and the report
    // ("Отчет") in template mode.
    const struct
    {
        bool listMode;
        const char *text;
    } cases[] = {
        {false, "Отчет не напечатан: принтер недоступен."},
        {true, "Список не напечатан: принтер недоступен."},
    };
    for (const auto &c : cases) {
        (c.listMode ? d->rgCurrentGrid : d->rbExtReports)->click();
        d->updateActions();
        // The Ok answer is queued before the call, so the error box the dialog shows is answered
        // without blocking the test.
        desktop.expectMessage(MessageButton::Ok);
        d->acAcceptExecute();
        // The assertion stops the case before back() would be read from an empty list.
        ASSERT_FALSE(desktop.messages().empty()) << c.text;
        const Message &m = desktop.messages().back();
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.caption, "Графики");
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_EQ(m.buttons, MessageButtons(MessageButton::Ok));
    }

    // The preview's own print button, on the same printer.
    DesktopReportHost host(desktop);
    const ReportHostScope scope(w().frReport, host);
    report::PreviewWindow preview(w().frReport, d);
    desktop.expectMessage(MessageButton::Ok);
    // The preview's own print goes through the desktop host as well, so the same error text
    // reaches the same message list, and printTo returns false.
    EXPECT_FALSE(preview.printTo(currentPrinter(), QString()));
    EXPECT_EQ(desktop.messages().back().text, "Отчет не напечатан: принтер недоступен.");
}

TEST_F(PrintTruth, ATemplatePrintsOnItsOwnPaperAndLeavesTheChosenPaperAlone)
{
    // The grouped schedule is landscape A4 and has no margins of the printer's.
    copyTemplate("График поверки СИ.frf", "g.frf");
    TdlgPrint *d = open();
    select("g");
    d->acAcceptExecute();
    // printed() must hold before the PDF is read for its sheet sizes.
    ASSERT_TRUE(printed());
    const std::vector<QSizeF> sheets = pdfPageSizes(out.readBytes("printed.pdf"));
    ASSERT_FALSE(sheets.empty());
    // The template's landscape sheet is wider than tall, although the printer's chosen paper is
    // upright.
    EXPECT_GT(sheets.front().width(), sheets.front().height()) << "the template's landscape sheet";

    // After the template printout, the printer still has the upright A4 and 3.53 mm margins. Its
    // full-page flag is still off and its copy count is still 1.
    expectSameLayout(currentPrinter().pageLayout(), chosenLayout());
    EXPECT_FALSE(currentPrinter().fullPage());
    EXPECT_EQ(currentPrinter().copyCount(), 1);

    // The next grid printout still uses the choice: A4 (across, for the wide schedule).
    QFile::remove(out.filePath("printed.pdf"));
    useGrid();
    d->acAcceptExecute();
    const std::vector<QSizeF> grid = pdfPageSizes(out.readBytes("printed.pdf"));
    ASSERT_FALSE(grid.empty());
    // 842 by 595 points, in either orientation, is A4. The template's paper has not stuck to the
    // printer, although the wide grid may be turned across.
    EXPECT_NEAR(std::max(grid.front().width(), grid.front().height()), 842, 1);
    EXPECT_NEAR(std::min(grid.front().width(), grid.front().height()), 595, 1);
}

TEST_F(PrintTruth, PageSetupOffersThePrintersWithTheDefaultPreselected)
{
    // Three cases: an empty own printer falls back to the default. A listed printer is kept. A
    // name no longer listed ("gone") also falls back to the default.
    const QStringList printers{"Kyocera", "HP LaserJet"};
    const struct
    {
        const char *own;       // the printer the run prints on now
        const char *expected;  // preselected
    } cases[] = {
        {"", "HP LaserJet"},
        {"Kyocera", "Kyocera"},
        {"gone", "HP LaserJet"},
    };
    for (const auto &c : cases) {
        PageChoice current{QString::fromUtf8(c.own), chosenLayout()};
        TdlgPageSetup dlgSetup(current, printers, "HP LaserJet", &w());
        // The count stays 2 in every case, so an unlisted own printer is not added to the combo.
        EXPECT_EQ(dlgSetup.cbPrinter->count(), 2);
        EXPECT_EQ(dlgSetup.choice().printer, QString::fromUtf8(c.expected)) << c.own;
        expectSameLayout(dlgSetup.choice().layout, chosenLayout());
    }
    // With no printers and no default, the combo is disabled and the choice keeps the empty
    // printer name it was given.
    TdlgPageSetup none(PageChoice{QString(), chosenLayout()}, {}, QString(), &w());
    EXPECT_FALSE(none.cbPrinter->isEnabled());
    EXPECT_TRUE(none.choice().printer.isEmpty()) << "without printers the printer stays as it is";
}

TEST_F(PrintTruth, PageSetupShowsAPrintersStateBesideItsNameAndChoosesByTheName)
{
    const QStringList printers{"Kyocera", "HP LaserJet", "Plotter"};
    // A state note is shown in parentheses after the name. The default printer gets "по умолчанию"
    // before its note, joined by a comma. An empty note adds nothing.
    const QHash<QString, QString> notes{{"Kyocera", "остановлен"}, {"HP LaserJet", "не принимает задания"}, {"Plotter", ""}};
    TdlgPageSetup dlgSetup(PageChoice{"Kyocera", chosenLayout()}, printers, "HP LaserJet", &w(), notes);
    ASSERT_EQ(dlgSetup.cbPrinter->count(), 3);
    EXPECT_EQ(dlgSetup.cbPrinter->itemText(0), "Kyocera (остановлен)");
    EXPECT_EQ(dlgSetup.cbPrinter->itemText(1), "HP LaserJet (по умолчанию, не принимает задания)");
    EXPECT_EQ(dlgSetup.cbPrinter->itemText(2), "Plotter");
    // The choice gives back the bare printer name, never the decorated text the combo shows.
    EXPECT_EQ(dlgSetup.choice().printer, "Kyocera");
    dlgSetup.cbPrinter->setCurrentIndex(1);
    EXPECT_EQ(dlgSetup.choice().printer, "HP LaserJet");
}

TEST_F(PrintTruth, ThePageSetupChoiceReachesTheNextPrintouts)
{
    // With a real printer installed, the dialog would pick it and the grid would go to paper
    // instead of the PDF file.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed: the dialog would choose it and the test would print on paper";
    // The dialog as the main window's command shows it; the user picks A3 across, 10 mm left.
    auto *timer = new QTimer;
    // showPageSetup runs the dialog modally, so a 20 ms timer acts inside its event loop. The
    // lambda does nothing until the page-setup dialog is the active modal widget.
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto *setup = qobject_cast<TdlgPageSetup *>(QApplication::activeModalWidget());
        if (!setup)
            return;
        // The paper combo's item data is the QPageSize id as an int, so findData locates A3.
        setup->cbPaper->setCurrentIndex(setup->cbPaper->findData(int(QPageSize::A3)));
        setup->rbLandscape->setChecked(true);
        setup->edLeft->setValue(10);
        setup->accept();
        // The timer deletes itself once the dialog is accepted, so it acts only once. It has no
        // parent that would delete it.
        timer->deleteLater();
    });
    timer->start(20);
    ASSERT_TRUE(showPageSetup(&w()));
    // With no printer installed, the printer stays a PDF writer, so the following printout can
    // still be read from printed.pdf.
    EXPECT_EQ(currentPrinter().outputFormat(), QPrinter::PdfFormat) << "no printer installed: the output stays";
    EXPECT_EQ(currentPrinter().pageLayout().pageSize().id(), QPageSize::A3);
    EXPECT_EQ(currentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_NEAR(currentPrinter().pageLayout().margins(QPageLayout::Millimeter).left(), 10, 0.01);

    TdlgPrint *d = open();
    useGrid();
    d->acAcceptExecute();
    const std::vector<QSizeF> grid = pdfPageSizes(out.readBytes("printed.pdf"));
    ASSERT_FALSE(grid.empty());
    // 1191 by 842 points is A3 across. The page-setup choice, not the fixture's A4, reached this
    // printout.
    EXPECT_NEAR(grid.front().width(), 1191, 1);
    EXPECT_NEAR(grid.front().height(), 842, 1);
}

TEST_F(PrintTruth, PreviewSavesThroughEveryFilterAndLoadsItsOwnFile)
{
    copyTemplate("Перечень СИ по графику.frf", "p.frf");
    TdlgPrint *d = open();
    select("p");
    // LoadFile loads the selected template into the main window's report.
    ASSERT_TRUE(d->LoadFile());
    report::Report &r = w().frReport;
    // The title is set before preparing; the loaded copy must bring it back from the saved file.
    r.SetTitle("Перечень");
    ASSERT_TRUE(r.PrepareReport());
    DesktopReportHost host(desktop);
    const ReportHostScope scope(r, host);
    report::PreviewWindow preview(r, d);

    // The filters are paired index by index with the expected extensions and leading bytes. The
    // size check comes first so the loop below stays in range.
    const QStringList filters = report::PreviewWindow::saveFilters();
    const std::pair<QString, QByteArray> expected[] = {
        {"frp", "<?xml"}, {"rtf", "{\\rtf1"}, {"xls", QByteArray::fromHex("d0cf11e0")}, {"xlsx", "PK"},
        {"csv", "\xEF\xBB\xBF"}, {"htm", "<!DOCTYPE html>"}, {"txt", "\xEF\xBB\xBF"}, {"pdf", "%PDF"},
    };
    ASSERT_EQ(filters.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < filters.size(); ++i) {
        EXPECT_TRUE(filters[i].endsWith("(*." + expected[i].first + ")")) << filters[i].toStdString();
        // The next save dialog is answered with a base name and filter index i. The read two lines
        // below shows the filter's extension is appended, e.g. saved7 becomes saved7.pdf.
        desktop.expectSaveFile(out.filePath(QStringLiteral("saved%1").arg(i)), i);
        ASSERT_TRUE(preview.save()) << filters[i].toStdString();
        const QByteArray bytes = out.readBytes(QStringLiteral("saved%1.%2").arg(i).arg(expected[i].first));
        // Each format is recognised by its first bytes only, not by parsing the whole file.
        EXPECT_TRUE(bytes.startsWith(expected[i].second)) << filters[i].toStdString();
    }

    // Loaded later, without the data: the same pages.
    report::Report later;
    later.setHost(&host);
    report::PreviewWindow shown(later, nullptr);
    desktop.expectOpenFile(out.filePath("saved0.frp"));
    ASSERT_TRUE(shown.load());
    EXPECT_EQ(shown.pageCount(), int(r.prepared().pages.size()));
    EXPECT_EQ(later.Title(), "Перечень");
    ASSERT_FALSE(later.prepared().pages.empty());
    // The last page's items must match the prepared ones in order, both text and rectangle.
    const auto &a = r.prepared().pages.back().items, &b = later.prepared().pages.back().items;
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].rect, b[i].rect);
    }
    // Searches for the first five characters of the last item. An empty last text is also
    // accepted, since there is nothing to find then.
    EXPECT_TRUE(shown.findNext(r.prepared().pages.back().items.back().text.left(5)) || a.back().text.isEmpty());

    // A file that is not a prepared report: named, and the pages shown stay.
    out.writeBytes("junk.frp", "<tabulon-report version=\"1\"/>");
    desktop.expectOpenFile(out.filePath("junk.frp"));
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(shown.load());
    EXPECT_TRUE(desktop.messages().back().text.contains("junk.frp"));
    // The failed load keeps the pages shown before, so the page count is unchanged.
    EXPECT_EQ(shown.pageCount(), int(r.prepared().pages.size()));

    desktop.expectMessage(MessageButton::Ok);
    // Help is an information message that mentions F1.
    shown.help();
    EXPECT_TRUE(desktop.messages().back().text.contains("F1"));
    EXPECT_EQ(desktop.messages().back().icon, MessageIcon::Information);
    later.setHost(nullptr);
}

TEST_F(PrintTruth, WarningsAreShownWhereverATemplateIsUsed)
{
    writeTemplateWithUnknownField("u");
    TdlgPrint *d = open();
    select("u");
    // WarningsWindow::of finds the warnings window that belongs to a given widget. It must exist,
    // be non-modal and name the unknown field. It is closed afterwards so it does not linger into
    // the next step.
    auto expectWarned = [](QWidget *near, const char *where) {
        report::WarningsWindow *win = report::WarningsWindow::of(near);
        ASSERT_NE(win, nullptr) << where;
        EXPECT_FALSE(win->isModal());
        ASSERT_FALSE(win->warnings().isEmpty());
        EXPECT_TRUE(win->warnings().join('\n').contains("нет_такого")) << where;
        win->close();
    };

    // The export's save dialog is answered with u.txt and filter index 4.
    desktop.expectSaveFile(out.filePath("u.txt"), 4);
    d->acExportExecute();
    expectWarned(d, "export");

    // A print's warnings are tied to the main window, not to the print dialog as the export's are.
    d->acAcceptExecute();
    expectWarned(&w(), "print");

    // The preview: the list stands beside it while it is open.
    bool seen = false;
    auto *timer = new QTimer;
    // The preview is modal, so the check runs from a timer inside its event loop. It looks up the
    // warnings window while the preview is still open and records the result in seen before
    // closing the preview.
    QObject::connect(timer, &QTimer::timeout, timer, [&seen, timer] {
        auto *preview = qobject_cast<report::PreviewWindow *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        report::WarningsWindow *win = report::WarningsWindow::of(preview);
        seen = win && win->warnings().join('\n').contains("нет_такого");
        preview->close();
        timer->deleteLater();
    });
    timer->start(20);
    d->acPreviewExecute();
    EXPECT_TRUE(seen) << "preview";

    // The designer's check.
    DesktopReportHost host(desktop);
    const ReportHostScope scope(w().frReport, host);
    report::DesignerWindow designer(w().frReport, d);
    // check() returns a non-empty list for the unknown field and shows the same warnings window
    // beside the designer.
    EXPECT_FALSE(designer.check().isEmpty());
    expectWarned(&designer, "designer");
}

TEST_F(PrintTruth, GridWorkbookHoldsDatesAsDatesAndNumbersAsNumbers)
{
    TdlgPrint *d = open();
    useGrid();
    // The export's save dialog is answered with grid.xls and filter index 1.
    desktop.expectSaveFile(out.filePath("grid.xls"), 1);
    d->acExportExecute();
    const XlsContent c = readXls(out.readBytes("grid.xls"));
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    const XlsSheet &s = c.sheets[0];
    int dateColumn = -1, yearColumn = -1;
    for (int col = 0; col < s.dimensionColumns; ++col)
        for (int row : {0, 1}) { // a one-level title is in the first row, merged over both
            const auto title = s.cells.find({row, col});
            if (title == s.cells.end())
                continue;
            if (std::get<QString>(title->second) == "Дата последней поверки")
                dateColumn = col;
            if (std::get<QString>(title->second) == "Год")
                yearColumn = col;
        }
    ASSERT_GE(dateColumn, 0);
    int dates = 0;
    // Data rows start at row 2, after the two header rows. Empty cells are skipped.
    for (int row = 2; row < s.dimensionRows; ++row) {
        const auto cell = s.cells.find({row, dateColumn});
        if (cell == s.cells.end())
            continue;
        // A date must be stored as a number with the dd.mm.yyyy format, not as text that only
        // looks like a date.
        ASSERT_TRUE(std::holds_alternative<double>(cell->second)) << "row " << row;
        EXPECT_EQ(c.formatOf(s, {row, dateColumn}), "dd.mm.yyyy");
        // Serial days count from 1899-12-30. For example, 36526 gives 2000-01-01.
        const QDate shown = QDate(1899, 12, 30).addDays(qint64(std::get<double>(cell->second)));
        // A year after 1990 catches a serial counted from the wrong base, or a small number read
        // as a date.
        EXPECT_GT(shown.year(), 1990) << shown.toString().toStdString();
        ++dates;
    }
    EXPECT_GT(dates, 0);
    // A year column is optional. Where present, its first data cell keeps the General format, so
    // years stay plain numbers.
    if (yearColumn >= 0) {
        EXPECT_EQ(c.formatOf(s, {2, yearColumn}), "General");
    }
}

TEST_F(PrintTruth, TheGridPrintoutFitsThePageWidth)
{
    const grid::GridSheet demo = grid::sheetFromGrid(*w().dbgData);
    // wide holds demo's columns five times: the original plus four copies.
    grid::GridSheet wide = demo;
    for (int i = 0; i < 4; ++i)
        wide.columns.insert(wide.columns.end(), demo.columns.begin(), demo.columns.end());
    // Each row's values are repeated the same way, so every cell still lines up with its column.
    for (auto &row : wide.rows) {
        const std::vector<QVariant> once = row;
        for (int i = 0; i < 4; ++i)
            row.insert(row.end(), once.begin(), once.end());
    }
    grid::GridPrinter printer;
    const struct
    {
        const grid::GridSheet *sheet;
        const char *name;
        bool strips;
    } cases[] = {{&demo, "the schedule, on two pages across at 6 points rather than one at 3.6", true},
                 {&wide, "five times as wide", true}};
    for (const auto &c : cases) {
        // The summed width in pixels only feeds the failure message.
        double width = 0;
        for (const auto &col : c.sheet->columns)
            width += col.width;
        // More than one column strip means the sheet is spread over several pages across.
        EXPECT_EQ(printer.columnStrips(currentPrinter(), *c.sheet) > 1, c.strips)
            << c.name << ": " << width << " px, shrunk to " << printer.fit(currentPrinter(), *c.sheet);
    }
    // A factor below 1.0 means the schedule is shrunk to fit the A4 width.
    EXPECT_LT(printer.fit(currentPrinter(), demo), 1.0) << "the schedule is wider than A4 at screen size";
    // The shrink factor has a floor. A sheet wider than the floor allows gets more pages across
    // rather than smaller text.
    EXPECT_GE(printer.fit(currentPrinter(), wide), 0.75) << "never smaller than 6 points: more pages across instead";

    // Across several pages every page after the first starts with the columns that name a row,
    // and every other column is printed once.
    printer.keyColumns = 3;
    const std::vector<std::vector<int>> across = printer.pageColumns(currentPrinter(), wide);
    ASSERT_GT(across.size(), 1u);
    std::vector<int> printed;
    for (size_t p = 0; p < across.size(); ++p) {
        const std::vector<int> &cols = across[p];
        if (p > 0) {
            ASSERT_GT(cols.size(), 3u) << "page " << p << " holds more than the key columns";
            EXPECT_EQ(std::vector<int>(cols.begin(), cols.begin() + 3), (std::vector<int>{0, 1, 2})) << "page " << p;
        }
        // The repeated key columns are skipped on later pages. The remaining columns, joined, must
        // be 0 to n-1, each once and in order.
        printed.insert(printed.end(), cols.begin() + (p > 0 ? 3 : 0), cols.end());
    }
    std::vector<int> every(wide.columns.size());
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(printed, every);

    // Printed: across the sheet, and the user's upright A4 stays chosen. The list is titled and
    // its print job named after its window; the printer's own name for jobs comes back.
    w().setWindowTitle(QStringLiteral("Список приборов"));
    TdlgPrint *d = open();
    useGrid();
    EXPECT_EQ(d->pdbgPrint->title, QStringLiteral("Список приборов"));
    EXPECT_EQ(d->pdbgPrint->jobName(), d->pdbgPrint->title);
    // The printer's job name is set beforehand and checked afterwards. The grid printout uses its
    // own name only while it prints.
    currentPrinter().setDocName(QStringLiteral("прежнее имя"));
    d->acAcceptExecute();
    EXPECT_EQ(currentPrinter().docName(), QStringLiteral("прежнее имя"));
    const std::vector<QSizeF> pages = pdfPageSizes(out.readBytes("printed.pdf"));
    ASSERT_FALSE(pages.empty());
    // The pages come out across while the printer's chosen layout is still upright A4.
    EXPECT_GT(pages.front().width(), pages.front().height());
    expectSameLayout(currentPrinter().pageLayout(), chosenLayout());
}

// The grid preview paints its pages into a picture many times; only its print on paper is handed
// to the print queue's checks, which may keep it from the printer.
TEST_F(PrintTruth, TheGridPreviewPutsOnlyItsPrintOnPaperThroughTheQueueChecks)
{
    TdlgPrint *d = open();
    useGrid();
    // The print dialog installs its own hook; the test then replaces it to count the calls.
    ASSERT_TRUE(d->pdbgPrint->printOnPaper) << "the print dialog checks the preview's prints";
    d->pdbgPrint->setPrinter(&currentPrinter());
    // Two rounds: the hook either prints or reports success without printing, so only the first
    // round writes a file.
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "let through" : "kept back");
        QFile::remove(out.filePath("printed.pdf"));
        int checked = 0, failed = 0;
        // Returning true in the kept-back round means the print is not a failure, so printFailed
        // must stay uncalled.
        d->pdbgPrint->printOnPaper = [&](QPrinter &, const std::function<bool()> &print) {
            ++checked;
            return sent ? print() : true;
        };
        d->pdbgPrint->printFailed = [&] { ++failed; };
        auto *timer = new QTimer;
        // The preview runs modally, so a timer finds the modal window other than the dialog,
        // prints from its QPrintPreviewWidget and closes it.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, d] {
            QWidget *m = QApplication::activeModalWidget();
            auto *widget = m && m != d ? m->findChild<QPrintPreviewWidget *>() : nullptr;
            if (!widget)
                return;
            widget->print();
            m->close();
            timer->deleteLater();
        });
        timer->start(20);
        d->pdbgPrint->Preview(d);
        // The preview paints its pages many times, but only the one print on paper passes through
        // the hook.
        EXPECT_EQ(checked, 1);
        EXPECT_EQ(failed, 0);
        // The file exists only when the hook let the print through.
        EXPECT_EQ(QFileInfo::exists(out.filePath("printed.pdf")), sent);
    }
}

// Where LibreOffice is installed, it reads the outputs as a user's office program would: the
// template's RTF on the template's sheet, the grid's dates as dates, the template's workbook as
// a spreadsheet holding the schedule.
TEST_F(PrintTruth, LibreOfficeReadsTheOutputsAsMeant)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    auto convert = [&](const QString &file, const QString &to) {
        QProcess p;
        p.setWorkingDirectory(out.path());
        // A profile inside the test folder keeps the conversion away from the account's own
        // LibreOffice profile. The conversion runs headless.
        p.start(soffice, {"-env:UserInstallation=file://" + out.filePath("profile"), "--headless", "--convert-to", to, file});
        // The wait allows up to three minutes for a conversion.
        EXPECT_TRUE(p.waitForFinished(180000));
    };
    copyTemplate("График поверки СИ.frf", "g.frf");
    auto *d = open<TdlgPrintSchedule>();
    select("g");
    // In this dialog's export, filter 0 writes the template's RTF and filter 1 its workbook.
    desktop.expectSaveFile(out.filePath("g.rtf"), 0);
    d->acExportExecute();
    desktop.expectSaveFile(out.filePath("t.xls"), 1);
    d->acExportExecute();
    // After switching to the grid, filter 1 writes the grid workbook.
    useGrid();
    desktop.expectSaveFile(out.filePath("grid.xls"), 1);
    d->acExportExecute();

    convert("g.rtf", "pdf");
    const std::vector<QSizeF> sheets = pdfPageSizes(out.readBytes("g.pdf"));
    ASSERT_FALSE(sheets.empty());
    EXPECT_NEAR(sheets.front().width(), 842, 2) << "A4 across, as the template";
    EXPECT_NEAR(sheets.front().height(), 595, 2);

    convert("t.xls", "csv:Text - txt - csv (StarCalc):44,34,76");
    // The template's workbook must hold the schedule's data, checked by one instrument name from
    // it.
    EXPECT_TRUE(QString::fromUtf8(out.readBytes("t.csv")).contains("Штангенциркуль"));

    // As flat OpenDocument: a date cell is typed as a date there, a text that looks like one is not.
    convert("grid.xls", "fods");
    const QString grid = QString::fromUtf8(out.readBytes("grid.fods"));
    EXPECT_TRUE(grid.contains(QStringLiteral("office:value-type=\"date\""))) << grid.size();
}

// The command line prepares the demo's grouped schedule into the engine's own file; under each
// platform it can run on (its own offscreen one, and a real X server where one can be started)
// the pages are those the program prepares: the same count, the same texts at the same places.
TEST_F(PrintTruth, TheCommandLineLaysTheDemoOutAsTheProgramDoes)
{
    copyTemplate("График поверки СИ.frf", "g.frf");
    auto *d = open<TdlgPrintSchedule>();
    select("g");
    ASSERT_TRUE(d->LoadFile());
    report::Report &r = w().frReport;
    ASSERT_TRUE(r.PrepareReport());
    const report::PreparedReport &program = r.prepared();
    // More than ten pages, so the comparison covers page breaks and not only a first page.
    ASSERT_GT(program.pages.size(), 10u);

    struct Run
    {
        QString name, program;
        QStringList args;
        QStringList env;
    };
    const QStringList cliArgs{"report", reports.filePath("g.frf"), demoFolder(), "--format", "frp"};
    // The offscreen run always happens. The X11 run is added only where xvfb-run exists; -a lets
    // it pick a free display.
    std::vector<Run> runs{{"offscreen", TABULON_CLI, cliArgs, {}}};
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (!xvfb.isEmpty())
        runs.push_back({"xcb", xvfb, QStringList{"-a", TABULON_CLI} + cliArgs, {"QT_QPA_PLATFORM=xcb"}});
    for (const Run &run : runs) {
        const QString file = out.filePath(run.name + ".frp");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The inherited platform setting is dropped so the first run uses the program's own
        // default. Only the X11 run sets it again.
        env.remove("QT_QPA_PLATFORM");
        for (const QString &e : run.env)
            env.insert(e.section('=', 0, 0), e.section('=', 1));
        p.setProcessEnvironment(env);
        p.start(run.program, run.args + QStringList{"-o", file});
        ASSERT_TRUE(p.waitForFinished(120000)) << run.name.toStdString();
        // On failure the child's standard error is printed.
        ASSERT_EQ(p.exitCode(), 0) << run.name.toStdString() << p.readAllStandardError().toStdString();
        const report::PreparedReport cli = report::readPreparedFile(file);
        ASSERT_EQ(cli.pages.size(), program.pages.size()) << run.name.toStdString();
        int differences = 0;
        for (size_t pg = 0; pg < cli.pages.size(); ++pg) {
            const auto &a = program.pages[pg].items, &b = cli.pages[pg].items;
            ASSERT_EQ(a.size(), b.size()) << run.name.toStdString() << " page " << pg + 1;
            // An item differs when its text differs, its top-left corner moves by more than 0.01,
            // or its height changes. Width is not compared.
            for (size_t i = 0; i < a.size(); ++i)
                if (a[i].text != b[i].text || (a[i].rect.topLeft() - b[i].rect.topLeft()).manhattanLength() > 0.01
                    || std::abs(a[i].rect.height() - b[i].rect.height()) > 0.01)
                    ++differences;
        }
        // Differences are counted, not asserted one by one, so every page is compared before the
        // run is judged.
        EXPECT_EQ(differences, 0) << run.name.toStdString();
    }
}

} // namespace
} // namespace tabulon::test
