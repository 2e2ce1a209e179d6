// The record commands act where the focus is, whichever window holds the grid; text typed into an
// open cell editor reaches the table and the files whatever command ends the edit.
#include "appfixture.h"

#include "app/instrumentsform.h"
#include "app/qtdesktop.h"
#include "data/errorhandling.h"
#include "app/vendornumbersdlg.h"
#include "grid/gridmodel.h"
#include "memtable/cp1251.h"
#include "memtable/table.h"
#include "printing/printdlg.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

namespace tabulon::test {
namespace {

using memtable::TableState;

// Refreshes the main window's actions the way an idle pass would. The tests call it before they
// read an action's enabled state or send its shortcut, so the actions match the current focus and
// table state.
void idle(TfmMain &w) { w.updateMainActions(); }

// Makes w the active window with the focus in grid, as a click into the grid does.
void focusGrid(QWidget *window, QWidget *grid)
{
    // The window is shown before it is activated, since a hidden window cannot become the active
    // window.
    window->show();
    QApplication::setActiveWindow(window);
    grid->setFocus();
    // Delivers the activation and focus events now, so `activeGrid()` and the focus checks that
    // follow already see the new grid.
    QCoreApplication::processEvents();
}

// Finds the toolbar's entry for a main-window action: either that action itself or a non-separator
// action with the same text. Returns nullptr when nothing matches.
QAction *toolbarButton(QToolBar *bar, const QAction *stands)
{
    for (QAction *a : bar->actions())
        if (a == stands || (!a->isSeparator() && a->text() == stands->text()))
            return a;
    return nullptr;
}

// Whether the table holds text in field: in the row being edited or in a stored row shown.
bool holds(Table &t, const char *field, const QString &text)
{
    // The edit buffer is checked first, because a row still being edited may not show its text
    // among the stored values yet. After that, every stored row's value is scanned.
    if (t.isEditing() && t.fieldByName(QString::fromLatin1(field)).asString() == text)
        return true;
    const memtable::Field &f = t.fieldByName(QString::fromLatin1(field));
    for (int pos = 0; pos < t.recordCount(); ++pos)
        if (t.valueAt(pos, f).toString() == text)
            return true;
    return false;
}

// Table files are Windows-1251, text exports UTF-8.
bool fileHolds(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // Both decodings are tried, so the same check works on a table file and on a text export. A
    // match in either one counts.
    return memtable::cp1251::decode(bytes).contains(text) || QString::fromUtf8(bytes).contains(text);
}

using SerialsOpen = AppTest;

using FocusedGrid = SerialsOpen;

TEST_F(FocusedGrid, RecordCommandsInTheSerialNumberWindowChangeOnlyTheSerialNumbers)
{
    TfmMain &w = openDemo();
    w.show();
    Table &s = schedule();
    Table &v = w.tables().tVendorNumbers;
    TdlgVendorNumbers *d = openSerials(w);
    ASSERT_TRUE(d);
    const int scheduleRows = s.recordCount();
    const int schedulePos = s.position();
    auto footers = [&] {
        QStringList out;
        for (int c = 0; c < int(w.dbgData->columns().size()); ++c)
            out << w.dbgData->gridModel()->footerText(c);
        return out;
    };
    // The schedule grid's footers are taken once here. Each pass of the loop compares against
    // them, which shows the serial-number edits left the schedule's totals alone.
    const QStringList scheduleFooters = footers();
    focusGrid(d, d->DBGridEh1);
    ASSERT_EQ(w.activeGrid(), d->DBGridEh1);

    // Each record command runs two ways: by its shortcut sent to the serial-number grid, and by
    // that window's own toolbar entry. Both ways must act on `tVendorNumbers` and nothing else.
    const std::pair<const char *, std::function<void(QAction *)>> ways[] = {
        {"keys", [&](QAction *a) {
             idle(w);
             // Uses the first key of the action's own shortcut, so the test follows whatever key
             // the action carries.
             const QKeyCombination key = a->shortcut()[0];
             QTest::keyClick(d->DBGridEh1, key.key(), key.keyboardModifiers());
         }},
        {"toolbar", [&](QAction *a) {
             QAction *button = toolbarButton(d->TBToolbar1, a);
             ASSERT_TRUE(button);
             // Refreshes the serial-number window's buttons before the enabled check. The check
             // fails if that window disables the command.
             d->updateButtons();
             ASSERT_TRUE(button->isEnabled()) << a->text().toStdString();
             button->trigger();
         }},
    };
    for (const auto &[name, run] : ways) {
        SCOPED_TRACE(name);
        const int had = v.recordCount();
        run(w.acDataSetInsert);
        ASSERT_EQ(v.state(), TableState::Insert);
        EXPECT_EQ(s.state(), TableState::Browse);
        v.fieldByName(u"vendor_number").setAsString(QStringLiteral("НОВЫЙ-%1").arg(name));
        run(w.acDataSetPost);
        EXPECT_EQ(v.state(), TableState::Browse);
        EXPECT_EQ(v.recordCount(), had + 1);
        // Insert followed by Cancel drops the unposted row, so the count stays at had + 1.
        run(w.acDataSetInsert);
        run(w.acDataSetCancel);
        EXPECT_EQ(v.state(), TableState::Browse);
        EXPECT_EQ(v.recordCount(), had + 1);
        // Delete asks for confirmation and the expected Yes answers it. One delete per way gives
        // the two messages counted after the loop.
        desktop.expectMessage(MessageButton::Yes);
        run(w.acDataSetDelete);
        EXPECT_EQ(v.recordCount(), had);

        EXPECT_EQ(s.state(), TableState::Browse);
        EXPECT_EQ(s.recordCount(), scheduleRows);
        EXPECT_EQ(s.position(), schedulePos);
        EXPECT_EQ(footers(), scheduleFooters);
    }
    ASSERT_EQ(desktop.messages().size(), 2u);
    EXPECT_EQ(desktop.messages()[0].text, "Хотите удалить запись?");

    // Back in the schedule grid the same keys act on the schedule again.
    focusGrid(&w, w.dbgData);
    idle(w);
    // F3 starts an insert and Escape cancels it, now on the schedule, because the focus is back in
    // the main grid.
    QTest::keyClick(w.dbgData, Qt::Key_F3);
    EXPECT_EQ(s.state(), TableState::Insert);
    EXPECT_EQ(v.state(), TableState::Browse);
    QTest::keyClick(w.dbgData, Qt::Key_Escape);
    EXPECT_EQ(s.state(), TableState::Browse);
    desktop.verifyDone();
    w.hide();
}

// A box asked from the serial-number window is that window's: when it closes, the next F8 acts
// on the serial numbers again, not on the schedule.
TEST_F(FocusedGrid, ABoxIsShownOverTheWindowThatAskedAndGivesItTheFocusBack)
{
    TfmMain &w = openDemo();
    w.show();
    TdlgVendorNumbers *d = openSerials(w);
    ASSERT_TRUE(d);
    // The Qt desktop shows real boxes, so each one is a true modal widget whose parent and focus
    // handover can be checked.
    QtDesktop qt(&w);
    const struct
    {
        const char *name;
        std::function<void()> ask;
    } cases[] = {
        {"question",
         [&] {
             qt.message(Message{QStringLiteral("Хотите удалить запись?"), QStringLiteral("Внимание"),
                                MessageButton::Yes | MessageButton::No, MessageButton::No, MessageIcon::Question, true});
         }},
        {"error", [&] { showApplicationError(qt, QStringLiteral("Дублирование записей")); }},
        {"file dialog", [&] { qt.chooseOpenFile(QStringLiteral("Открыть"), QString(), {QStringLiteral("*.txt")}, nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        focusGrid(d, d->DBGridEh1);
        QWidget *shownOver = nullptr;
        // Records which widget the box was shown over, then rejects it so that `ask()` returns
        // without a user.
        whenModal([&] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_TRUE(box);
            shownOver = box->parentWidget();
            qobject_cast<QDialog *>(box)->reject();
        });
        c.ask();
        QCoreApplication::processEvents();
        // The box must belong to the serial-number window, and closing it must give that window
        // and its grid back the activation and the focus.
        EXPECT_EQ(shownOver, d);
        EXPECT_EQ(QApplication::activeWindow(), d);
        EXPECT_EQ(QApplication::focusWidget(), d->DBGridEh1);
        EXPECT_EQ(w.activeGrid(), d->DBGridEh1) << "the next record command acts on the serial numbers";
    }
}

// The print dialog's reports read cursors of their own: the grid keeps its rows and its current
// row, and the serial-number window keeps showing that row's numbers.
TEST_F(FocusedGrid, PrintingLeavesTheGridAndTheSerialNumberWindowOnTheCurrentRow)
{
    TfmMain &w = openDemo();
    w.show();
    Table &s = schedule();
    Table &v = w.tables().tVendorNumbers;
    // Walks back from the last row to one that has serial numbers. The assert fails if the walk
    // had to reach the first row.
    s.last();
    while (v.recordCount() == 0 && !s.bof())
        s.prior();
    ASSERT_GT(s.position(), 0);
    // Opens the serial-number window the way the column's edit button does, for the current
    // schedule row.
    w.dbgDataColumns12EditButtonClick();
    ASSERT_TRUE(w.dlgVendorNumbers());
    // The bookmark, serial and row count are taken before printing and compared once the print
    // dialog is gone.
    const auto row = s.bookmark();
    const QString serial = v.fieldByName(u"vendor_number").asString();
    const int rows = s.recordCount();
    int gridRowsWhileOpen = -1;
    // Counts the grid's rows while the dialog is still up, then rejects the dialog so `trigger()`
    // returns.
    whenModal([&] {
        gridRowsWhileOpen = w.dbgData->gridModel()->rowCount();
        qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject();
    });
    idle(w);
    w.acPrint->trigger();
    EXPECT_EQ(gridRowsWhileOpen, rows) << "the grid shows every row while the dialog is open";
    EXPECT_EQ(s.bookmark(), row);
    // The grid's current row must still match the table's cursor, not just hold the same bookmark.
    EXPECT_EQ(w.dbgData->gridModel()->currentRow(), s.position());
    // The serial-number table must still be on numbers whose key fields equal the schedule row's,
    // that is, the same row as before printing.
    for (const QString &key : TableSet::scheduleKeyFields())
        EXPECT_EQ(v.fieldByName(key).asString(), s.fieldByName(key).asString()) << key.toStdString();
    EXPECT_EQ(v.fieldByName(u"vendor_number").asString(), serial);
}

TEST_F(FocusedGrid, TypingIntoANewScheduleRowEditsTheMonth)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    focusGrid(&w, w.dbgData);
    // Moves to a row other than the first before F3, so the new row is inserted partway through
    // the grid.
    s.setPosition(3);
    idle(w);
    QTest::keyClick(w.dbgData, Qt::Key_F3);
    ASSERT_EQ(s.state(), TableState::Insert);
    const int row = w.dbgData->gridModel()->currentRow();
    // Moves to the month cell of the row being inserted. Typing a digit there opens the editor
    // with that digit instead of posting.
    w.dbgData->setCurrentIndex(w.dbgData->gridModel()->index(row, w.dbgData->columnIndex("schedule_month")));
    QTest::keyClick(w.dbgData, Qt::Key_5, Qt::NoModifier);
    EXPECT_EQ(s.state(), TableState::Insert) << "nothing was posted";
    EXPECT_EQ(w.dbgData->currentIndex().row(), row);
    ASSERT_TRUE(w.dbgData->openEditor());
    // The commit writes 5 into the field while the row stays unposted. The Cancel below then drops
    // the whole row.
    EXPECT_TRUE(w.dbgData->commitEditor());
    EXPECT_EQ(s.fieldByName(u"schedule_month").asInteger(), 5);
    EXPECT_TRUE(desktop.messages().empty());
    s.cancel();
    w.hide();
}

// ------------------------------------------------------------------ typed text is never lost

using TypedText = SerialsOpen;

TEST_F(TypedText, EveryCommandThatEndsAnEditTakesTheEditorsTextIntoTheTableAndTheFile)
{
    const QString word = QStringLiteral("Поверено-Ящик7");
    struct Case
    {
        const char *name;
        bool serials; // the editor is in the serial-number window, else in the schedule grid
        std::function<void(TfmMain &, TdlgVendorNumbers *, QWidget *editor)> end;
    };
    // Serves both as the folder chosen for Save As and as the target of the export.
    QTemporaryDir elsewhere;
    // Each case ends the same unposted edit of notes in a different way. The first eleven edit in
    // the schedule grid, the last five in the serial-number window.
    const Case cases[] = {
        {"F2", false, [](TfmMain &, TdlgVendorNumbers *, QWidget *e) { QTest::keyClick(e, Qt::Key_F2); }},
        {"post button", false,
         [](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             idle(w);
             // Clicks the toolbar's button widget, the path a mouse takes, rather than triggering
             // the action.
             qobject_cast<QAbstractButton *>(w.TBToolbar1->widgetForAction(w.acDataSetPost))->click();
         }},
        {"Save", false, [](TfmMain &w, TdlgVendorNumbers *, QWidget *) { idle(w), w.acFileSave->trigger(); }},
        {"Save As", false,
         [&](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             desktop.expectFolder(elsewhere.path());
             w.acFileSaveAs->trigger();
         }},
        {"Down key", false, [](TfmMain &, TdlgVendorNumbers *, QWidget *e) { QTest::keyClick(e, Qt::Key_Down); }},
        {"next row command", false, [](TfmMain &w, TdlgVendorNumbers *, QWidget *) { idle(w), w.acDataSetNext->trigger(); }},
        {"closing the window", false,
         [&](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             // Closing asks whether to save, and Yes writes the files. Once the window is closed,
             // the visibility check below skips the extra Save.
             desktop.expectMessage(MessageButton::Yes); // save the changes
             w.close();
         }},
        {"print", false,
         [](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             whenModal([] { qobject_cast<QDialog *>(QApplication::activeModalWidget())->reject(); });
             idle(w), w.acPrint->trigger();
         }},
        {"export", false,
         [&](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             whenModal([&] {
                 auto *dialog = qobject_cast<TdlgPrint *>(QApplication::activeModalWidget());
                 ASSERT_TRUE(dialog);
                 dialog->rgCurrentGrid->click();
                 desktop.expectSaveFile(elsewhere.filePath("grid.txt"), 4);
                 // Runs the export for the current grid straight away, with the save path already
                 // answered by the line above.
                 dialog->acExportExecute();
                 dialog->reject();
             });
             idle(w), w.acPrint->trigger();
             EXPECT_TRUE(fileHolds(elsewhere.filePath("grid.txt"), word)) << "the export shows it";
         }},
        {"picker", false,
         [](TfmMain &w, TdlgVendorNumbers *, QWidget *) {
             // The instruments picker opened from column 2 is cancelled at once. Opening it must
             // still take the editor's text first.
             whenModal([&w] { w.fmInstruments()->bCancel->click(); });
             w.dbgDataColumns2EditButtonClick();
         }},
        {"serial-number window", false, [](TfmMain &w, TdlgVendorNumbers *, QWidget *) { w.dbgDataColumns12EditButtonClick(); }},
        {"F2 in serial numbers", true, [](TfmMain &, TdlgVendorNumbers *, QWidget *e) { QTest::keyClick(e, Qt::Key_F2); }},
        {"post button in serial numbers", true,
         [](TfmMain &w, TdlgVendorNumbers *d, QWidget *) { d->updateButtons(), toolbarButton(d->TBToolbar1, w.acDataSetPost)->trigger(); }},
        {"Save with serial numbers", true, [](TfmMain &w, TdlgVendorNumbers *, QWidget *) { idle(w), w.acFileSave->trigger(); }},
        {"closing serial numbers", true, [](TfmMain &, TdlgVendorNumbers *d, QWidget *) { d->close(); }},
        {"the column's button closing serial numbers", true,
         [](TfmMain &w, TdlgVendorNumbers *, QWidget *) { w.dbgDataColumns12EditButtonClick(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window on its own copy of the demo, so no edit or saved file
        // carries over into the next case.
        main.reset();
        QTemporaryDir data;
        TfmMain &w = openFolder(copyDemo(data.path()));
        w.document().setModified(true); // Save is offered
        TdlgVendorNumbers *d = openSerials(w);
        ASSERT_TRUE(d);
        Table &t = c.serials ? w.tables().tVendorNumbers : schedule();
        grid::DataGrid *g = c.serials ? d->DBGridEh1 : w.dbgData;
        if (!c.serials) {
            // The serial-number window is closed and its deferred deletion run now, before the
            // edit begins.
            d->close(); // the window of the case opens it again
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        w.show();
        focusGrid(c.serials ? static_cast<QWidget *>(d) : &w, g);
        t.edit(); // F4
        g->setCurrentIndex(g->gridModel()->index(g->gridModel()->currentRow(), g->columnIndex("notes")));
        g->edit(g->currentIndex()); // Enter
        // Notes are edited in a line edit; `openEditor()` returns the editor currently open in the
        // grid.
        auto *line = qobject_cast<QLineEdit *>(g->openEditor());
        ASSERT_TRUE(line);
        line->setFocus();
        // Selecting everything first makes the insert replace the old note instead of adding to
        // it.
        line->selectAll();
        line->insert(word);
        const QString file = c.serials ? "vendor_numbers.txt" : "schedule.txt";

        c.end(w, d, line);
        QCoreApplication::processEvents();
        EXPECT_TRUE(holds(t, "notes", word)) << "in the table";
        // Cases that only post still need a Save for the file check. Cases that closed the window
        // have already saved.
        if (w.isVisible()) {
            w.document().setModified(true);
            idle(w);
            w.acFileSave->trigger();
        }
        // The file is read back from disk, so the typed text must have gone through posting and
        // saving both.
        EXPECT_TRUE(fileHolds(QDir(w.document().folder()).filePath(file), word)) << "in the file";
        EXPECT_FALSE(w.document().isModified());
        desktop.verifyDone();
    }
}

TEST_F(TypedText, TextTypedIntoAStoredRowCanBePostedOrDropped)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    focusGrid(&w, w.dbgData);
    const QString before = s.fieldByName(u"notes").asString();
    // Puts the cursor on the current table row's notes cell in the grid.
    w.dbgData->setCurrentIndex(w.dbgData->gridModel()->index(s.position(), w.dbgData->columnIndex("notes")));
    auto typeNote = [&](const QString &text) {
        w.dbgData->edit(w.dbgData->currentIndex());
        auto *line = qobject_cast<QLineEdit *>(w.dbgData->openEditor());
        EXPECT_TRUE(line);
        idle(w);
        // Opening an editor alone must not enable Post; only typing into it does.
        EXPECT_FALSE(w.acDataSetPost->isEnabled()) << "an editor only opened changes nothing";
        if (line)
            line->insert(text);
        idle(w);
    };
    typeNote("черновик");
    // The table stays in Browse while Post and Cancel are offered, because the change is held in
    // the editor until a command ends it.
    EXPECT_EQ(s.state(), TableState::Browse);
    EXPECT_TRUE(w.acDataSetPost->isEnabled());
    EXPECT_TRUE(w.acDataSetCancel->isEnabled());
    // Cancel closes the editor without writing, so the note keeps its earlier text.
    w.acDataSetCancel->trigger();
    EXPECT_FALSE(w.dbgData->openEditor());
    EXPECT_EQ(s.fieldByName(u"notes").asString(), before);
    typeNote("проверено");
    w.acDataSetPost->trigger();
    EXPECT_EQ(s.state(), TableState::Browse);
    EXPECT_EQ(s.fieldByName(u"notes").asString(), "проверено");
    // After the post the focus is back in the grid, not left on a closed editor.
    EXPECT_TRUE(w.dbgData->hasFocus());
    w.hide();
}

TEST_F(TypedText, AValueTheRowCannotTakeIsShownAndKeptAndThePostWaits)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    focusGrid(&w, w.dbgData);
    s.edit();
    const QDate before = s.fieldByName(u"verification_last_date").value().toDate();
    const int column = w.dbgData->columnIndex("verification_last_date");
    w.dbgData->setCurrentIndex(w.dbgData->gridModel()->index(s.position(), column));
    w.dbgData->edit(w.dbgData->currentIndex());
    auto *line = qobject_cast<QLineEdit *>(w.dbgData->openEditor());
    ASSERT_TRUE(line);
    // 31 February is no date, so the post cannot take it.
    line->setText("31.02.2026");
    desktop.allowSystemErrors(false);
    // Exactly one Ok box is expected, the one that explains the refusal.
    desktop.expectMessage(MessageButton::Ok);
    idle(w);
    w.acDataSetPost->trigger();
    ASSERT_EQ(desktop.messages().size(), 1u) << "says why";
    EXPECT_EQ(s.state(), TableState::Edit) << "not posted";
    // The same editor stays open with the rejected text, and the stored date is unchanged until a
    // valid value is posted.
    EXPECT_EQ(w.dbgData->openEditor(), line);
    EXPECT_EQ(line->text(), "31.02.2026") << "the text is kept for correcting";
    EXPECT_EQ(s.fieldByName(u"verification_last_date").value().toDate(), before);
    // A real date posts normally and leaves the table in Browse.
    line->setText("28.02.2026");
    w.acDataSetPost->trigger();
    EXPECT_EQ(s.state(), TableState::Browse);
    EXPECT_EQ(s.fieldByName(u"verification_last_date").value().toDate(), QDate(2026, 2, 28));
    desktop.verifyDone();
    w.hide();
}

} // namespace
} // namespace tabulon::test
