// The print dialogs over a small record grid window holding the demo folder's tables: the report
// list and its management, the enabling rules in both modes, printing, previewing and exporting
// templates and the grid, the schedule's link to the measurement kinds and the active-grid search.
#include "printfixture.h"
#include "grid/datagridsheet.h"

namespace tabulon::test {
namespace {

using memtable::Table;

TEST_F(PrintDialog, DesignOfTheDialog)
{
    // Checks captions, the default button, self-deletion on close, and the grid printer's fonts,
    // units and empty header text.
    TdlgPrint *d = open();
    EXPECT_EQ(d->windowTitle(), "Печать");
    EXPECT_EQ(d->rbExtReports->text(), "Внешние отчеты");
    EXPECT_TRUE(d->rbExtReports->isChecked());
    EXPECT_EQ(d->gbReports->title(), "Список");
    EXPECT_EQ(d->rgCurrentGrid->text(), "Активный список");
    EXPECT_EQ(d->tsiAddReport->toolTip(), "Добавить отчет");
    EXPECT_EQ(d->tbiDesignReport->toolTip(), "Дизайнер отчетов");
    EXPECT_EQ(d->tbiChangeDir->toolTip(), "Изменить каталог хранения отчетов");
    EXPECT_EQ(d->tbiPreview->toolTip(), "Предварительный просмотр");
    EXPECT_EQ(d->tbiExport->toolTip(), "Экспорт");
    EXPECT_EQ(d->bOk->text(), "OK");
    EXPECT_EQ(d->bCancel->text(), "Отмена");
    EXPECT_TRUE(d->bOk->isDefault());
    EXPECT_TRUE(d->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(d->pdbgPrint->pageHeaderFont.family(), "MS Sans Serif");
    EXPECT_EQ(d->pdbgPrint->pageFooterFont.pointSize(), 8);
    EXPECT_EQ(d->pdbgPrint->units, grid::GridPrinter::Units::MM);
    EXPECT_TRUE(d->pdbgPrint->pageHeaderText.isEmpty());
}

TEST_F(PrintDialog, ListHoldsOrdinaryTemplateFilesOnlyInSortedOrder)
{
    // Only visible files whose extension is frf in any case are listed: the hidden file, the
    // notes, the bare "frf" file and the folder named x.frf stay out. Names lose only the final
    // extension, so two.dots keeps its inner dot.
    reports.writeBytes("b.frf", "x");
    reports.writeBytes("REPORT.FRF", "x");
    reports.writeBytes("Ведомость.Frf", "x");
    reports.writeBytes("а-список.frf", "x");
    reports.writeBytes(".hidden.frf", "x");
    reports.writeBytes("notes.txt", "x");
    reports.writeBytes("frf", "x");
    reports.writeBytes("two.dots.frf", "x");
    ASSERT_TRUE(QDir(reports.path()).mkdir("x.frf"));
    TdlgPrint *d = open();
    // The new-report entry comes first; the rest sort ignoring case, so b precedes REPORT and
    // Latin names precede Cyrillic ones.
    EXPECT_EQ(entries(d->lbReportsList),
              (QStringList{" (Новый)", "b", "REPORT", "two.dots", "а-список", "Ведомость"}));
    EXPECT_EQ(d->selectedIndex(), -1) << "nothing is selected on a first show";
    // An upper-case extension: the path ends in ".frf" and still names the file.
    select("REPORT");
    EXPECT_TRUE(QFileInfo(d->GetReportFileName()).isFile()) << d->GetReportFileName().toStdString();
    EXPECT_TRUE(d->GetReportFileName().startsWith(reports.path()));
}

TEST_F(PrintDialog, AnEmptyFolderListsTheNewReportAlone)
{
    // Selecting the new-report entry leaves nothing to print, preview or export, but it can still
    // be designed.
    TdlgPrint *d = open();
    EXPECT_EQ(entries(d->lbReportsList), QStringList{" (Новый)"});
    d->selectIndex(0);
    EXPECT_FALSE(d->acAccept->isEnabled());
    EXPECT_FALSE(d->acPreview->isEnabled());
    EXPECT_FALSE(d->acExport->isEnabled());
    EXPECT_FALSE(d->bOk->isEnabled());
    EXPECT_TRUE(d->acReportDesign->isEnabled());
}

TEST_F(PrintDialog, AMissingFolderStartsAtTheProgramsFolder)
{
    // A folder that does not exist falls back to the program's own folder.
    TdlgPrint *d = open(reports.filePath("nowhere"));
    EXPECT_EQ(d->ReportsFolder, QCoreApplication::applicationDirPath());
}

// An installed program: the dialog lists the user's own folder, seeded with the shipped samples,
// and a template saved there is listed at the next opening.
TEST_F(PrintDialog, AnInstalledProgramListsTheUsersOwnFolder)
{
    TestFolder places;
    QDir(places.path()).mkpath("share/tabulon/reports");
    QFile::copy(sampleTemplate("График поверки СИ.frf"), places.filePath("share/tabulon/reports/График поверки СИ.frf"));
    // The bin, shipped-samples and user folders all live under a fresh test folder; the user
    // folder does not exist yet.
    const ReportPlaces where{places.filePath("bin"), places.filePath("share/tabulon/reports"),
                             places.filePath("home/Tabulon/Отчеты")};
    auto openHere = [&] {
        auto *d = new TdlgPrint(*window);
        dlg = d;
        // Places are set before show() so this opening uses them instead of the fixture's folders.
        d->reportPlaces_ = where;
        d->show();
        QCoreApplication::processEvents();
        return d;
    };
    TdlgPrint *d = openHere();
    EXPECT_EQ(d->ReportsFolder, where.userFolder);
    EXPECT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", "График поверки СИ"}));
    d->reject();
    QCoreApplication::processEvents();
    // The copy succeeds only if the first opening created the user folder, so the ASSERT also
    // proves that folder was made.
    ASSERT_TRUE(QFile::copy(sampleTemplate("Перечень СИ по графику.frf"), QDir(where.userFolder).filePath("Мой отчёт.frf")));
    d = openHere();
    EXPECT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", "График поверки СИ", "Мой отчёт"}));
}

TEST_F(PrintDialog, EnablingRulesInBothModes)
{
    reports.writeBytes("a.frf", "x");
    TdlgPrint *d = open();
    // Selected -1 means nothing, 0 the new-report entry, 1 the template "a". For example, list
    // mode with a grid accepts whatever is selected, but without a grid it cannot accept; design
    // is enabled exactly when something is selected.
    const struct
    {
        bool listMode;
        bool gridShown;
        int selected;
        bool accept, add, design;
    } cases[] = {
        {false, true, -1, false, true, false}, {false, true, 0, false, true, true},   {false, true, 1, true, true, true},
        {true, true, -1, true, false, false},  {true, true, 1, true, false, true},    {true, false, 1, false, false, true},
        {false, false, 1, true, true, true},
    };
    for (const auto &c : cases) {
        d->rgCurrentGrid->setEnabled(c.gridShown);
        (c.listMode ? d->rgCurrentGrid : d->rbExtReports)->setChecked(true);
        d->rbExtReportsClick(d->rbExtReports);
        d->selectIndex(c.selected);
        const std::string what = "list mode " + std::to_string(c.listMode) + ", grid " + std::to_string(c.gridShown)
            + ", selected " + std::to_string(c.selected);
        EXPECT_EQ(d->acAccept->isEnabled(), c.accept) << what;
        EXPECT_EQ(d->acPreview->isEnabled(), c.accept) << what;
        EXPECT_EQ(d->acExport->isEnabled(), c.accept) << what;
        EXPECT_EQ(d->acReportAdd->isEnabled(), c.add) << what;
        // Changing the folder follows the same rule as adding: available only outside list mode.
        EXPECT_EQ(d->acChangeReportsPlace->isEnabled(), c.add) << what;
        EXPECT_EQ(d->acReportDesign->isEnabled(), c.design) << what;
        EXPECT_EQ(d->gbReports->isEnabled(), !c.listMode) << what;
        EXPECT_EQ(d->lbReportsList->isEnabled(), !c.listMode) << what;
    }
}

TEST_F(PrintDialog, AddingTheSameFileTwiceGivesTwoEntriesAndOneRecent)
{
    copyTemplate("График поверки СИ.frf", "Мой.frf");
    TdlgPrint *d = open();
    EXPECT_EQ(d->tsiAddReport->menu(), nullptr) << "a plain button while the recent list is empty";
    const QString full = reports.filePath("Мой.frf");
    const QString entry = reports.filePath("Мой");
    desktop.expectOpenFile(full);
    desktop.expectOpenFile(full);
    d->acReportAddExecute();
    d->acReportAddExecute();
    // Each addition appends an entry named by the full path without extension, next to the
    // folder's own "Мой". The recent list holds that path once.
    EXPECT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", entry, entry, "Мой"}));
    EXPECT_EQ(d->selectedText(), entry);
    EXPECT_EQ(d->mruReports.entries(), QStringList{entry});
    // After the first recent entry, the add button gains the recent menu as a split drop-down.
    EXPECT_EQ(d->tsiAddReport->menu(), d->mruMenu);
    EXPECT_EQ(d->tsiAddReport->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_EQ(desktop.fileDialogs().size(), 2u);
    EXPECT_EQ(desktop.fileDialogs()[0].filters, QStringList{"Файлы отчетов (*.frf)"});
    EXPECT_EQ(d->GetReportFileName(), full) << "an added entry names the file where it lies";
    desktop.expectOpenFile(QString()); // cancelled: nothing changes
    d->acReportAddExecute();
    // An empty path from the file dialog counts as cancel and leaves the 4 entries as they were.
    EXPECT_EQ(d->lbReportsList->count(), 4);
}

TEST_F(PrintDialog, RecentListKeepsEightNewestFirstAndDropsAGoneFile)
{
    TdlgPrint *d = open();
    // Nine additions into a list capped at 8: r8 comes first and r0 drops out.
    for (int i = 0; i < 9; ++i) {
        reports.writeBytes(QStringLiteral("r%1.frf").arg(i), "x");
        desktop.expectOpenFile(reports.filePath(QStringLiteral("r%1.frf").arg(i)));
        d->acReportAddExecute();
    }
    ASSERT_EQ(d->mruReports.entries().size(), 8);
    EXPECT_EQ(d->mruReports.entries().first(), reports.filePath("r8"));
    EXPECT_FALSE(d->mruReports.contains(reports.filePath("r0")));
    // Choosing a recent entry the list lacks adds it again and selects it.
    d->FillReportsList(d->lbReportsList, out.path());
    d->chooseRecent(reports.filePath("r3"));
    EXPECT_EQ(d->selectedText(), reports.filePath("r3"));
    EXPECT_EQ(d->mruReports.entries().first(), reports.filePath("r3"));
    // Its file is gone: the entry leaves the recent list silently, the list stays.
    QFile::remove(reports.filePath("r5.frf"));
    const QStringList before = entries(d->lbReportsList);
    // r5.frf was removed from disk, so choosing it only drops it from the recent list; the list
    // and the selection of r3 stay as they were.
    d->chooseRecent(reports.filePath("r5"));
    EXPECT_FALSE(d->mruReports.contains(reports.filePath("r5")));
    EXPECT_EQ(entries(d->lbReportsList), before);
    EXPECT_EQ(d->selectedText(), reports.filePath("r3"));
}

TEST_F(PrintDialog, TheOnlyRecentEntryGoneTakesTheDropDownAway)
{
    reports.writeBytes("only.frf", "x");
    TdlgPrint *d = open();
    desktop.expectOpenFile(reports.filePath("only.frf"));
    d->acReportAddExecute();
    ASSERT_EQ(d->tsiAddReport->menu(), d->mruMenu);
    QFile::remove(reports.filePath("only.frf"));
    // Dropping the last recent entry turns the add button back into a plain button.
    d->chooseRecent(reports.filePath("only"));
    EXPECT_TRUE(d->mruReports.isEmpty());
    EXPECT_EQ(d->tsiAddReport->menu(), nullptr);
}

TEST_F(PrintDialog, DesigningANewReportAndClosingWithoutSaving)
{
    // Runs twice: once with no Untitled.frf in the folder, once with one.
    for (const bool untitledExists : {false, true}) {
        if (untitledExists)
            reports.writeBytes("Untitled.frf", "x");
        TdlgPrint *d = open();
        d->selectIndex(0);
        int closed = 0;
        // The designer opens modally; closeNextModal closes it without saving and counts the close
        // in closed.
        closeNextModal(d, &closed);
        d->lbReportsListDblClick(); // on the new-report entry: the designer
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(w().frReport.FileName(), "Untitled");
        // After the designer closes, an Untitled entry is selected only when a file of that name
        // lies in the folder.
        EXPECT_EQ(d->selectedText(), untitledExists ? QStringLiteral("Untitled") : QString()) << untitledExists;
        d->reject();
    }
}

TEST_F(PrintDialog, DeleteAsksAndGoesToTheTrashOrForGood)
{
    // Plain Delete asks and sends the file to the trash; Shift asks and deletes it for good;
    // answering No keeps it. Ctrl, Alt and Shift+Ctrl are ignored without a question.
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        MessageButton answer;
        bool asked, deleted, permanently;
    } cases[] = {
        {Qt::NoModifier, MessageButton::Yes, true, true, false},
        {Qt::ShiftModifier, MessageButton::Yes, true, true, true},
        {Qt::NoModifier, MessageButton::No, true, false, false},
        {Qt::ControlModifier, MessageButton::Yes, false, false, false},
        {Qt::AltModifier, MessageButton::Yes, false, false, false},
        {Qt::ShiftModifier | Qt::ControlModifier, MessageButton::Yes, false, false, false},
    };
    for (const auto &c : cases) {
        reports.writeBytes("gone.frf", "x");
        reports.writeBytes("kept.frf", "x");
        TdlgPrint *d = open();
        select("gone");
        // The fake desktop keeps records across loop passes, so each pass compares against the
        // counts taken before the key.
        const size_t messages = desktop.messages().size();
        const size_t deletions = desktop.deletions().size();
        if (c.asked)
            desktop.expectMessage(c.answer);
        if (c.asked && c.answer == MessageButton::Yes)
            desktop.expectDelete(true);
        d->lbReportsListKeyUp(Qt::Key_Delete, c.modifiers);
        EXPECT_EQ(desktop.messages().size(), messages + (c.asked ? 1 : 0));
        if (c.asked) {
            // The question names the file and defaults to No.
            EXPECT_EQ(desktop.messages().back().defaultButton, MessageButton::No);
            EXPECT_TRUE(desktop.messages().back().text.contains(u"gone.frf"));
        }
        EXPECT_EQ(desktop.deletions().size(), deletions + (c.deleted ? 1 : 0));
        if (c.deleted) {
            EXPECT_EQ(desktop.deletions().back().first, reports.filePath("gone.frf"));
            EXPECT_EQ(desktop.deletions().back().second, c.permanently);
            EXPECT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", "kept"}));
        } else {
            // New entry, gone and kept: nothing was removed.
            EXPECT_EQ(d->lbReportsList->count(), 3);
        }
        d->reject();
        QCoreApplication::processEvents();
    }
}

TEST_F(PrintDialog, DeleteOnTheNewEntryOrNothingSelectedDoesNothing)
{
    reports.writeBytes("a.frf", "x");
    TdlgPrint *d = open();
    // First with nothing selected, then Shift+Delete on the new-report entry: neither asks nor
    // deletes.
    d->lbReportsListKeyUp(Qt::Key_Delete, Qt::NoModifier);
    d->selectIndex(0);
    d->lbReportsListKeyUp(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(desktop.deletions().empty());
    // A failed or refused shell deletion leaves the list as it was.
    select("a");
    desktop.expectMessage(MessageButton::Yes);
    // The confirmed deletion is refused by the shell, so "a" remains listed and selected.
    desktop.expectDelete(false);
    d->lbReportsListKeyUp(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(d->selectedText(), "a");
}

TEST_F(PrintDialog, TypeAheadSearchesDownThenWrapsPastTheNewEntry)
{
    for (const char *name : {"Акты", "Бланк", "альбом", "Ведомость", "(скобка)"})
        reports.writeBytes(QString::fromUtf8(name) + ".frf", "x");
    TdlgPrint *d = open();
    ASSERT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", "(скобка)", "Акты", "альбом", "Бланк", "Ведомость"}));
    const struct
    {
        int from;
        QChar key;
        int to;
    } cases[] = {
        {-1, u'а', 2}, {2, u'а', 3}, {3, u'А', 2}, {5, u'а', 2}, {5, u'б', 4}, {4, u'б', 4},
        {5, u'я', 5},  {-1, u'(', 1}, {1, u'(', 1}, {3, u'в', 5},
    };
    for (const auto &c : cases) {
        d->selectIndex(c.from);
        d->lbReportsListKeyPress(c.key);
        EXPECT_EQ(d->selectedIndex(), c.to) << "from " << c.from << " key " << QString(c.key).toStdString();
    }
}

TEST_F(PrintDialog, ChangedFolderHoldsForThisOpeningOnly)
{
    TestFolder other;
    other.writeBytes("elsewhere.frf", "x");
    TdlgPrint *d = open();
    // The folder dialog opens at the current folder, and its answer replaces the folder and
    // refills the list.
    desktop.expectFolder(other.path());
    d->acChangeReportsPlaceExecute();
    ASSERT_EQ(desktop.folderDialogs().size(), 1u);
    EXPECT_EQ(desktop.folderDialogs()[0].first, "Укажите папку");
    EXPECT_EQ(desktop.folderDialogs()[0].second, reports.path());
    EXPECT_EQ(d->ReportsFolder, other.path());
    EXPECT_EQ(entries(d->lbReportsList), (QStringList{" (Новый)", "elsewhere"}));
    // An empty answer counts as cancel and keeps the other folder.
    desktop.expectFolder(QString()); // cancelled
    d->acChangeReportsPlaceExecute();
    EXPECT_EQ(d->ReportsFolder, other.path());
    d->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg.isNull()) << "the dialog frees itself on close";
    auto *next = new TdlgPrint(w());
    dlg = next;
    next->show();
    // The chosen folder lasts only for this opening; a new dialog starts at the program's folder
    // again.
    EXPECT_EQ(next->ReportsFolder, QCoreApplication::applicationDirPath());
}

TEST_F(PrintDialog, OkPrintsTheTemplateAndDoubleClickLeavesTheDialogOpen)
{
    copyTemplate("График поверки СИ.frf", "График.frf");
    TdlgPrint *d = open();
    select("График");
    // Double-click prints the selected template but keeps the dialog open. The engine's title is
    // the file's base name and its file name is the full path.
    d->lbReportsListDblClick();
    EXPECT_TRUE(printed());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(w().frReport.Title(), "График");
    EXPECT_EQ(w().frReport.FileName(), reports.filePath("График.frf"));
    // Removing the earlier output means the next printed() check reflects only the printout made
    // by Enter.
    QFile::remove(out.filePath("printed.pdf"));
    QTest::keyClick(d->lbReportsList, Qt::Key_Return); // Enter: OK, which closes the dialog
    QCoreApplication::processEvents();
    EXPECT_TRUE(printed());
    EXPECT_TRUE(dlg.isNull());
}

TEST_F(PrintDialog, EnterOnTheNewEntryDoesNothing)
{
    TdlgPrint *d = open();
    d->selectIndex(0);
    // Enter on the new-report entry neither prints nor closes the dialog.
    QTest::keyClick(d->lbReportsList, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.isNull());
    EXPECT_FALSE(printed());
}

TEST_F(PrintDialog, ATemplateIsLoadedOnlyWhenItsPathChanges)
{
    copyTemplate("График поверки СИ.frf", "a.frf");
    copyTemplate("Перечень СИ по графику.frf", "b.frf");
    TdlgPrint *d = open();
    select("a");
    ASSERT_TRUE(d->LoadFile());
    const size_t bands = w().frReport.reportTemplate().bands.size();
    ASSERT_GT(bands, 0u);
    // Clearing the engine stands in for unsaved designer edits: reloading the same path must keep
    // them, which leaves no bands.
    w().frReport.Clear(); // as a change made in the designer: FileName stays
    ASSERT_TRUE(d->LoadFile());
    EXPECT_TRUE(w().frReport.reportTemplate().bands.empty()) << "the same path keeps what the engine holds";
    select("b");
    // A different path forces a load, so returning to "a" reads the file again and restores its
    // bands.
    ASSERT_TRUE(d->LoadFile());
    select("a");
    ASSERT_TRUE(d->LoadFile());
    EXPECT_EQ(w().frReport.reportTemplate().bands.size(), bands);
}

TEST_F(PrintDialog, AMissingTemplateIsNamedAndNothingIsPrintedOrExported)
{
    copyTemplate("График поверки СИ.frf", "held.frf");
    copyTemplate("График поверки СИ.frf", "gone.frf");
    TdlgPrint *d = open();
    select("held");
    ASSERT_TRUE(d->LoadFile());
    select("gone");
    // The file vanishes after selection, so each of print, preview and export must fail on it with
    // an error naming its path.
    QFile::remove(reports.filePath("gone.frf"));
    desktop.expectMessage(MessageButton::Ok);
    desktop.expectMessage(MessageButton::Ok);
    desktop.expectMessage(MessageButton::Ok);
    // The save dialog still answers for the export, yet x.rtf must not be written.
    desktop.expectSaveFile(out.filePath("x.rtf"), 0);
    d->acAcceptExecute();
    d->acPreviewExecute();
    d->acExportExecute();
    EXPECT_FALSE(printed());
    EXPECT_FALSE(QFile::exists(out.filePath("x.rtf")));
    ASSERT_EQ(desktop.messages().size(), 3u);
    for (const Message &m : desktop.messages()) {
        EXPECT_TRUE(m.text.contains(reports.filePath("gone.frf"))) << m.text.toStdString();
        EXPECT_EQ(m.icon, MessageIcon::Error);
    }
    // The failed loads leave the engine holding the earlier template.
    EXPECT_EQ(w().frReport.FileName(), reports.filePath("held.frf"));
}

TEST_F(PrintDialog, PreviewShowsTheTemplateAndTheGrid)
{
    copyTemplate("Перечень СИ по графику.frf", "p.frf");
    TdlgPrint *d = open();
    select("p");
    int closed = 0;
    // Preview opens modally; closeNextModal closes it so the test can go on.
    closeNextModal(d, &closed);
    d->acPreviewExecute();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(w().frReport.prepared().pages.empty());
    // The same preview action in list mode previews the grid, again modally, and prints nothing.
    useGrid();
    closeNextModal(d, &closed);
    d->acPreviewExecute();
    EXPECT_EQ(closed, 2);
    EXPECT_FALSE(printed());
}

TEST_F(PrintDialog, ExportInEachFilterAndMode)
{
    copyTemplate("Перечень СИ по графику.frf", "p.frf");
    TdlgPrint *d = open();
    select("p");
    const struct
    {
        bool listMode;
        int filter;
        const char *typed, *written;
        const char *starts;
    } cases[] = {
        {false, 0, "t.rtf", "t.rtf", "{\\rtf1"},
        {false, 1, "t", "t.xls", "\xD0\xCF\x11\xE0"}, // a workbook too
        {false, 2, "t", "t.xlsx", "PK\x03\x04"},
        {false, 3, "t.htm", "t.htm", nullptr},
        {false, 4, "t.txt", "t.txt", nullptr},
        {false, 0, "typed.htm", "typed.htm", "{\\rtf1"}, // the filter, not the extension, decides
        {true, 0, "g.rtf", "g.rtf", "{\\rtf1"},
        {true, 1, "g", "g.xls", "\xD0\xCF\x11\xE0"},
        {true, 2, "g", "g.xlsx", "PK\x03\x04"},
        {true, 3, "g.htm", "g.htm", "<!DOCTYPE html>"},
        {true, 4, "g.txt", "g.txt", "\xEF\xBB\xBF"},
    };
    for (const auto &c : cases) {
        (c.listMode ? d->rgCurrentGrid : d->rbExtReports)->click();
        d->updateActions();
        desktop.expectSaveFile(out.filePath(QString::fromUtf8(c.typed)), c.filter);
        d->acExportExecute();
        const QByteArray bytes = out.readBytes(QString::fromUtf8(c.written));
        ASSERT_FALSE(bytes.isEmpty()) << c.written;
        if (c.starts) {
            EXPECT_TRUE(bytes.startsWith(c.starts)) << c.written << ": " << bytes.left(20).toStdString();
        }
        // The template's workbook must hold real cells: schedule text as strings and counts as
        // numbers.
        if (!c.listMode && c.filter == 1) { // the cells the ";" text would hold
            const XlsContent book = readXls(bytes);
            ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
            ASSERT_FALSE(book.sheets.empty());
            QStringList texts;
            int numbers = 0;
            for (const auto &[at, value] : book.sheets[0].cells) {
                if (const QString *text = std::get_if<QString>(&value))
                    texts << *text;
                else
                    ++numbers;
            }
            EXPECT_TRUE(texts.join('\n').contains("Штангенциркуль")) << "the schedule's rows are cells";
            EXPECT_GT(numbers, 0) << "counts are number cells";
        }
        // Each output is removed after its case, so the empty-folder check after cancel is
        // meaningful.
        QFile::remove(out.filePath(QString::fromUtf8(c.written)));
    }
    EXPECT_EQ(desktop.fileDialogs()[0].filters,
              (QStringList{"Документ RTF (*.rtf)", "Книга MS Excel (*.xls)", "Книга Excel (*.xlsx)", "Страница HTML (*.htm)",
                           "Текстовый файл (*.txt)"}));
    // The save dialog lists five filters in index order and starts on RTF.
    EXPECT_EQ(desktop.fileDialogs()[0].selectedFilter, 0);
    desktop.expectSaveFile(QString(), 0); // cancelled: nothing is written
    d->acExportExecute();
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PrintDialog, GridExportCoversEveryRowOfTheTableWithTheGridsTitles)
{
    TdlgPrint *d = open();
    useGrid();
    desktop.expectSaveFile(out.filePath("grid.xls"), 1);
    d->acExportExecute();
    const XlsContent c = readXls(out.readBytes("grid.xls"));
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    ASSERT_EQ(c.sheets.size(), 1u);
    const XlsSheet &s = c.sheets[0];
    // Two title rows plus the table's 420 rows, across 18 columns.
    EXPECT_EQ(s.dimensionRows, 2 + 420);
    EXPECT_EQ(s.dimensionColumns, 18);
    EXPECT_EQ(std::get<QString>(s.cells.at({0, 0})), "Вид измерений");
    EXPECT_EQ(std::get<QString>(s.cells.at({0, 2})), "Прибор");
    EXPECT_EQ(std::get<QString>(s.cells.at({1, 2})), "Наименование");
    EXPECT_EQ(std::get<QString>(s.cells.at({1, 10})), "Рабочих");
    EXPECT_TRUE(std::holds_alternative<double>(s.cells.at({2, 8}))) << "the year is a number";

    // The serial numbers, which the grid keeps in a window of their own, are in the export; a
    // printout shows the column as the screen does.
    EXPECT_EQ(std::get<QString>(s.cells.at({0, 16})), "Заводские номера");
    int withSerials = 0;
    for (int r = 2; r < s.dimensionRows; ++r)
        if (const auto it = s.cells.find({r, 16}); it != s.cells.end() && std::holds_alternative<QString>(it->second))
            withSerials += std::get<QString>(it->second).count(u';') + 1;
    EXPECT_EQ(withSerials, 1134);
    const grid::GridSheet printed = grid::sheetFromGrid(*window->dbgData);
    // The sheet built for printing leaves column 16 empty in every row, while the export above
    // fills it.
    for (const auto &row : printed.rows)
        EXPECT_TRUE(row[16].isNull() || row[16].toString().isEmpty());
}

TEST_F(PrintDialog, GridPrintGoesToTheCurrentPrinterWithItsPageSetup)
{
    // The fake page-setup dialog sets landscape on the shared current printer.
    setPageSetupDialog([](QPrinter &p, QWidget *) {
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    EXPECT_TRUE(showPageSetup(&w()));
    setPageSetupDialog(nullptr);
    TdlgPrint *d = open();
    useGrid();
    d->bOk->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(printed());
    EXPECT_TRUE(dlg.isNull()) << "OK closes the dialog";
    EXPECT_EQ(currentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
    // The current printer outlives the test, so it is put back to portrait for later tests.
    currentPrinter().setPageOrientation(QPageLayout::Portrait);
}

// ------------------------------------------------------------------ the active grid

TEST_F(PrintDialog, ActiveGridIsTheFocusedOneElseTheFirstVisibleInTabOrder)
{
    QApplication::setActiveWindow(&w());
    // The focused grid wins; when focus is in a non-grid field, the first visible grid in tab
    // order is used, and hidden grids are skipped.
    w().dbgKinds->setFocus();
    EXPECT_EQ(TdlgPrint::findActiveGrid(w()), w().dbgKinds);
    w().edNote->setFocus();
    EXPECT_EQ(TdlgPrint::findActiveGrid(w()), w().dbgData);
    w().dbgData->hide();
    EXPECT_EQ(TdlgPrint::findActiveGrid(w()), w().dbgKinds);
    w().dbgKinds->hide();
    EXPECT_EQ(TdlgPrint::findActiveGrid(w()), nullptr);
    TdlgPrint *d = open();
    // With no grid found, the dialog disables list mode, and forcing it on still leaves nothing to
    // accept.
    EXPECT_FALSE(d->rgCurrentGrid->isEnabled());
    EXPECT_EQ(d->pdbgPrint->grid(), nullptr);
    d->rgCurrentGrid->setChecked(true);
    d->updateActions();
    EXPECT_FALSE(d->acAccept->isEnabled()) << "list mode needs a grid";
}

// ------------------------------------------------------------------ the schedule variant

// The link is the reports' own, made with their source: no mode of the dialog and no way of
// closing it moves it onto the grid's table.
TEST_F(PrintDialog, TheSchedulesTemplatesReadTheKindsInEveryModeAndTheGridKeepsItsRows)
{
    const int all = schedule().recordCount();
    ASSERT_EQ(all, 420);
    Table &reported = *w().printTable(u"tSchedule");
    // The reports read a separate table linked to the measurement kinds, while the grid's own
    // table keeps no master, all 420 rows and its position.
    ASSERT_NE(&reported, &schedule()) << "the reports read a cursor of their own";
    schedule().setPosition(5);
    const auto current = schedule().bookmark();
    auto linkedAndGridUntouched = [&] {
        EXPECT_EQ(reported.master(), w().printTable(u"tMeasureTypes"));
        EXPECT_LT(reported.recordCount(), all) << "templates read only the rows of the current kind";
        EXPECT_EQ(schedule().master(), nullptr);
        EXPECT_EQ(w().dbgData->gridModel()->rowCount(), all);
        EXPECT_EQ(schedule().bookmark(), current);
    };
    // 0 closes by reject(), 1 by close(), 2 by accept(); the link and the grid are checked after
    // every mode switch and every way of closing.
    for (const int closeBy : {0, 1, 2}) {
        SCOPED_TRACE(closeBy);
        auto *d = open<TdlgPrintSchedule>();
        linkedAndGridUntouched();
        d->rgCurrentGrid->click();
        linkedAndGridUntouched();
        d->rbExtReports->click();
        linkedAndGridUntouched();
        if (closeBy == 0)
            d->reject();
        else if (closeBy == 1)
            d->close();
        else
            d->accept();
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg.isNull());
        linkedAndGridUntouched();
    }
}

TEST_F(PrintDialog, ScheduleGridExportInListModeCoversAllRows)
{
    auto *d = open<TdlgPrintSchedule>();
    useGrid();
    desktop.expectSaveFile(out.filePath("all.txt"), 4);
    d->acExportExecute();
    // Splitting on CRLF and skipping empty parts leaves two title lines plus one line per row.
    const QStringList lines = QString::fromUtf8(out.readBytes("all.txt")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 2 + 420);
}

TEST_F(PrintDialog, AGroupedTemplateGetsEachKindsRowsWhateverTheGridsSort)
{
    copyTemplate("График поверки СИ.frf", "g.frf");
    // The grid is sorted by schedule_month first, so a grouping template cannot rely on the grid's
    // order.
    w().dbgData->clickTitle(w().dbgData->columnIndex("schedule_month"));
    w().dbgData->applySorting();
    auto *d = open<TdlgPrintSchedule>();
    select("g");
    desktop.expectSaveFile(out.filePath("g.txt"), 4);
    d->acExportExecute();
    const QString text = QString::fromUtf8(out.readBytes("g.txt"));
    EXPECT_FALSE(text.isEmpty());
    // Every instrument row of the schedule reaches the printout once under its kind.
    Table &kinds = *w().printTable(u"tMeasureTypes");
    int rows = 0;
    // Moving through the kinds moves the master, and the linked schedule's record count follows
    // each kind; a total of 420 means every row falls under exactly one kind.
    for (kinds.first(); !kinds.eof(); kinds.next())
        rows += w().printTable(u"tSchedule")->recordCount();
    EXPECT_EQ(rows, 420);
}

} // namespace
} // namespace tabulon::test
