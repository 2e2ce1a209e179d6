// Undo and redo in the window: Ctrl+Z in an open cell editor undoes the typing, outside it the
// last posted change; the history panel moves to any step; other windows keep their keys.
#include "appfixture.h"

#include "app/historypanel.h"
#include "app/vendornumbersdlg.h"
#include "data/changehistory.h"
#include "grid/gridmodel.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace tabulon::test {
namespace {

using memtable::TableState;

struct Undo : AppTest
{
    // Refreshes the main actions' texts and enabled states from the current focus and table state.
    // Tests call it after each change, before reading acEditUndo or acEditRedo, so those checks
    // see the present state rather than the one before the change.
    void idle() { window().updateMainActions(); }

    // Shows the main window, makes it the active window and puts keyboard focus on the grid. It
    // then processes events so activation and focus have settled before any key is sent, because
    // where Ctrl+Z goes depends on which window and widget hold focus.
    void focusGrid()
    {
        TfmMain &w = window();
        w.show();
        QApplication::setActiveWindow(&w);
        w.dbgData->setFocus();
        QCoreApplication::processEvents();
    }

    // Opens the cell editor on the notes column of the schedule's current row. It returns that
    // editor only when it is a QLineEdit, and null otherwise, so callers assert on the result. The
    // editor gets focus so that QTest::keyClick reaches it.
    QLineEdit *openNotesEditor()
    {
        TfmMain &w = window();
        Table &s = schedule();
        // The grid row is taken from the table's position, so callers set the position first.
        w.dbgData->setCurrentIndex(w.dbgData->gridModel()->index(s.position(), w.dbgData->columnIndex("notes")));
        w.dbgData->edit(w.dbgData->currentIndex());
        auto *line = qobject_cast<QLineEdit *>(w.dbgData->openEditor());
        if (line) {
            line->setFocus();
            QCoreApplication::processEvents();
        }
        return line;
    }

    QString notes() { return schedule().fieldByName(u"notes").asString(); }
    // Index 0 is the folder as loaded, and each posted change that is still applied adds one.
    ChangeHistory &history() { return window().document().history(); }
};

// One change is posted through the editor so the history holds one step. The test then checks that
// Ctrl+Z belongs to the editor while one is open, and to the history once the grid has focus.
TEST_F(Undo, CtrlZUndoesTypingInAnEditorAndOutsideItTheLastPostedChange)
{
    TfmMain &w = openDemo();
    focusGrid();
    Table &s = schedule();
    // The notes of row 5 are kept in before, so the undo of the posted change can be compared with
    // the loaded value.
    s.setPosition(5);
    const QString before = notes();

    QLineEdit *line = openNotesEditor();
    ASSERT_TRUE(line);
    line->insert(QStringLiteral("проверено"));
    idle();
    // Posting records one history step and marks the document modified.
    w.acDataSetPost->trigger();
    ASSERT_EQ(notes(), QStringLiteral("проверено"));
    ASSERT_EQ(history().count(), 1);
    EXPECT_TRUE(w.document().isModified());

    // Typing in an editor: Ctrl+Z is the editor's, the posted change stays.
    line = openNotesEditor();
    ASSERT_TRUE(line);
    line->selectAll();
    line->insert(QStringLiteral("черновик"));
    idle();
    // While an editor is open, the undo action's text names no history step.
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить"));
    QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
    // The editor's own undo restores the text it opened with, which is the posted value, and the
    // history index stays at 1.
    EXPECT_EQ(line->text(), QStringLiteral("проверено"));
    EXPECT_EQ(history().index(), 1);
    // Escape cancels the unposted edit, so the table is back in Browse before the grid takes
    // focus.
    QTest::keyClick(line, Qt::Key_Escape);
    focusGrid();
    EXPECT_EQ(s.state(), TableState::Browse);

    // Outside an editor it is the history's.
    idle();
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: изменение строки"));
    EXPECT_TRUE(w.acEditUndo->isEnabled());
    // With the grid focused, Ctrl+Z undoes the posted change: the index goes from 1 to 0 and the
    // notes go back to before.
    QTest::keyClick(w.dbgData, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(history().index(), 0);
    EXPECT_EQ(notes(), before);
    EXPECT_FALSE(w.document().isModified()) << "back at the folder as loaded";
    idle();
    // At index 0 the document is unmodified, so Save is disabled.
    EXPECT_FALSE(w.acFileSave->isEnabled());
    EXPECT_EQ(w.acEditRedo->text(), QStringLiteral("&Повторить: изменение строки"));

    QTest::keyClick(w.dbgData, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(notes(), QStringLiteral("проверено"));
    // Ctrl+Z undoes and Ctrl+Shift+Z redoes, the same as Ctrl+Y, so the row ends with the posted
    // text at index 1.
    QTest::keyClick(w.dbgData, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.dbgData, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(notes(), QStringLiteral("проверено"));
    EXPECT_EQ(history().index(), 1);
    w.hide();
}

TEST_F(Undo, APendingRowIsDroppedFirstAndOtherWindowsKeepTheirKeys)
{
    TfmMain &w = openDemo();
    focusGrid();
    Table &s = schedule();
    // Delete all asks two questions, and both are answered Yes. verifyDone at the end checks that
    // both answers were used.
    desktop.expectMessage(MessageButton::Yes);
    desktop.expectMessage(MessageButton::Yes);
    w.acDataSetDeleteAll->trigger();
    ASSERT_EQ(s.totalRowCount(), 0);
    idle();
    // The whole delete is a single history step, and its name carries the row count, 420 in the
    // demo.
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: удаление 420 строк"));

    // Another window is active: its Ctrl+Z is not the schedule's.
    QWidget other;
    auto *field = new QLineEdit(&other);
    field->setReadOnly(true);
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    QCoreApplication::processEvents();
    idle();
    EXPECT_FALSE(w.acEditUndo->isEnabled());
    w.acEditUndo->trigger();
    EXPECT_EQ(s.totalRowCount(), 0);
    other.hide();

    focusGrid();
    idle();
    // Back in the grid, one trigger restores all 420 rows.
    w.acEditUndo->trigger();
    EXPECT_EQ(s.totalRowCount(), 420) << "delete all undone in one step";

    // A row typed into and not posted is what undo takes back first.
    s.first();
    s.edit();
    s.fieldByName(u"notes").setAsString(QStringLiteral("не сохранено"));
    idle();
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: правку строки"));
    EXPECT_FALSE(w.acEditRedo->isEnabled());
    w.acEditUndo->trigger();
    EXPECT_EQ(s.state(), TableState::Browse);
    EXPECT_EQ(s.totalRowCount(), 420) << "the history did not move";
    EXPECT_EQ(history().index(), 0);
    desktop.verifyDone();
    w.hide();
}

TEST_F(Undo, InTheSerialNumberWindowCtrlZUndoesTheLastSerialNumber)
{
    TfmMain &w = openDemo();
    focusGrid();
    // The table behind the serial number dialog. One row is inserted and posted, and that post
    // becomes the step named in the undo text.
    Table &v = w.tables().tVendorNumbers;
    TdlgVendorNumbers *dialog = openSerials(w);
    ASSERT_TRUE(dialog);
    const int before = v.recordCount();
    v.insert();
    v.fieldByName(u"vendor_number").setAsString(QStringLiteral("0245157"));
    v.post();
    ASSERT_EQ(v.recordCount(), before + 1);

    // Activating the dialog and focusing its grid makes the main undo action name the added
    // number.
    QApplication::setActiveWindow(dialog);
    dialog->DBGridEh1->setFocus();
    QCoreApplication::processEvents();
    idle();
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: заводской номер 0245157 добавлен"));
    // Ctrl+Z in the dialog's grid removes the added row. Ctrl+Y brings it back, and locate finds
    // it by its number.
    QTest::keyClick(dialog->DBGridEh1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(v.recordCount(), before);
    idle();
    QTest::keyClick(dialog->DBGridEh1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(v.recordCount(), before + 1);
    EXPECT_TRUE(v.locate({QStringLiteral("vendor_number")}, {QStringLiteral("0245157")}));
    w.hide();
}

TEST_F(Undo, TheHistoryPanelListsTheStepsAndAClickMovesToOne)
{
    TfmMain &w = openDemo();
    focusGrid();
    Table &s = schedule();
    QVariantList original;
    // Three posts on rows 0 to 2 set count_defective to 1, 2 and 3 while keeping the old values.
    // This gives history steps 1 to 3.
    for (int i = 0; i < 3; ++i) {
        s.setPosition(i);
        original << s.fieldByName(u"count_defective").value();
        s.edit();
        s.fieldByName(u"count_defective").setAsInteger(i + 1);
        s.post();
    }
    w.acViewHistory->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.dkHistory->isVisible());
    QListView *list = w.dkHistory->list();
    // The list has four rows: step 0 for the folder as loaded plus the three changes. The current
    // row is the latest step, 3.
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("Папка как открыта"));
    EXPECT_TRUE(list->model()->index(3, 0).data().toString().startsWith(QStringLiteral("Изменение строки: ")));
    EXPECT_EQ(list->currentIndex().row(), 3);
    // Row 0 carries an icon that marks the state the files on disk hold.
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::DecorationRole).isNull()) << "the state the files hold";

    // Clicking row 1 moves the history to index 1. Row 0's change stays applied with the value 1,
    // and row 1's change is undone back to its original value.
    const QRect first = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(history().index(), 1);
    EXPECT_EQ(list->currentIndex().row(), 1);
    s.setPosition(0);
    EXPECT_EQ(s.fieldByName(u"count_defective").asInteger(), 1) << "the first step stays done";
    s.setPosition(1);
    EXPECT_EQ(s.fieldByName(u"count_defective").value(), original[1]);
    // Clicking the last row redoes both remaining steps, bringing the index to 3.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(3, 0)).center());
    EXPECT_EQ(history().index(), 3);
    w.hide();
}

} // namespace
} // namespace tabulon::test
