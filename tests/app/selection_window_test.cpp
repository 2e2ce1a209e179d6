// The main window's commands on the rows selected in the schedule grid: «Изменить выделенные...»
// enabled by a selection, its dialog setting one field as one undo step, the refused rows listed
// with «Копировать» and nothing changed, delete acting on the selection after one question, and
// the rows copied as tab-separated text.
#include "appfixture.h"

#include "app/bulkeditdlg.h"
#include "app/selectioncommands.h"
#include "data/changehistory.h"
#include "grid/gridmodel.h"
#include "reportui/copyablelist.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace tabulon::test {
namespace {

// Each helper dereferences the window that the base fixture holds. That means they are usable only
// after openAndFocus (or openDemo) has opened one.
struct SelectionWindow : AppTest
{
    ScheduleSelectionCommands &commands() { return *window().selectionCommands(); }
    grid::DataGrid &grid() { return *window().dbgData; }
    ChangeHistory &history() { return window().document().history(); }

    // Shows the demo window, makes it the active window and focuses its grid. It then processes
    // events so the focus change has arrived before any key click, and before any command that
    // acts on the focused grid.
    TfmMain &openAndFocus()
    {
        TfmMain &w = openDemo();
        w.show();
        QApplication::setActiveWindow(&w);
        w.dbgData->setFocus();
        QCoreApplication::processEvents();
        return w;
    }
    // The commands' enabled states are recomputed only by updateActions. Tests call idle() after
    // each change of selection or document, before reading isEnabled.
    void idle() { commands().updateActions(); }
    // Shift+Down from the first row: rows 0 to n-1 selected.
    void selectFirst(int n)
    {
        // first() makes row 0 current, and each Shift+Down extends the selection by one row. So
        // n-1 presses select rows 0 to n-1, and n = 1 presses nothing, leaving only the current
        // row.
        schedule().first();
        for (int i = 1; i < n; ++i)
            QTest::keyClick(&grid(), Qt::Key_Down, Qt::ShiftModifier);
    }
    // Two rows of one instrument, department and kind of work in different months: a move of
    // both to the same month makes one key of two.
    std::pair<int, int> rowsOfOneKeyButTheMonth()
    {
        // The key joins the values of six fields in a fixed order, and schedule_month is not one
        // of them. The earlier row with an already seen key is returned first and the current one
        // second, so second > first. If no two rows share a key, {-1, -1} comes back.
        Table &s = schedule();
        std::map<QString, int> seen;
        for (int pos = 0; pos < s.recordCount(); ++pos) {
            QString key;
            for (const char *f : {"client_branch_id", "instrument_id", "maintenance_type_id", "si_category_id",
                                  "service_id", "service_place_id"})
                key += s.valueAt(pos, s.fieldByName(QString::fromLatin1(f))).toString();
            if (const auto it = seen.find(key); it != seen.end())
                return {it->second, pos};
            seen[key] = pos;
        }
        return {-1, -1};
    }
};

TEST_F(SelectionWindow, TheCommandIsEnabledByASelectionOfOneRowOrMore)
{
    TfmMain &w = openAndFocus();
    idle();
    EXPECT_FALSE(commands().acEditSelected->isEnabled()) << "the current row alone is not a selection";
    EXPECT_TRUE(commands().acCopyRows->isEnabled());
    // Ctrl+A marks every record, which turns the command on.
    QTest::keyClick(w.dbgData, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid().selectedRowCount(), schedule().recordCount());
    idle();
    EXPECT_TRUE(commands().acEditSelected->isEnabled());

    // A plain Down moves the current row and drops the marks.
    QTest::keyClick(w.dbgData, Qt::Key_Down);
    idle();
    EXPECT_FALSE(commands().acEditSelected->isEnabled());
    selectFirst(1);
    // Shift+Down then Shift+Up leaves exactly one marked row. That differs from the unmarked
    // current row that the first check refused.
    QTest::keyClick(w.dbgData, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(w.dbgData, Qt::Key_Up, Qt::ShiftModifier);
    ASSERT_EQ(grid().selectedRowCount(), 1);
    idle();
    EXPECT_TRUE(commands().acEditSelected->isEnabled()) << "one row selected is enough";

    // A read-only document turns the command off even though a row is still marked.
    w.document().setReadOnly(true);
    idle();
    EXPECT_FALSE(commands().acEditSelected->isEnabled());
}

TEST_F(SelectionWindow, TheDialogSetsTheDateOnEverySelectedRowAsOneUndoStep)
{
    TfmMain &w = openAndFocus();
    selectFirst(5);
    // Row 2 lies inside the five selected rows. Its old value is kept to check that undo restores
    // it.
    const QVariant before = schedule().valueAt(2, schedule().fieldByName(u"verification_last_date"));
    // The handler is registered before trigger because the dialog runs modally inside trigger. The
    // checks and the OK click happen in the handler while the test body waits.
    whenModal([] {
        auto *dialog = qobject_cast<TdlgBulkEdit *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->cbField->currentText(), QStringLiteral("Дата последней поверки"));
        EXPECT_EQ(dialog->deDate->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        EXPECT_EQ(dialog->cbService->count(), 5) << "the kinds of work of the catalogue";
        EXPECT_EQ(dialog->cbBranch->count(), 6);
        dialog->deDate->setDate(QDate(2027, 3, 12));
        dialog->findChild<QPushButton *>(QStringLiteral("bOk"))->click();
    });
    commands().acEditSelected->trigger();
    ASSERT_EQ(history().count(), 1);
    // The single step's text carries the row count and the chosen field's label.
    EXPECT_EQ(history().step(0).text(), QStringLiteral("Изменение 5 строк: дата последней поверки"));
    const int dateColumn = w.dbgData->columnIndex(QStringLiteral("verification_last_date"));
    // The shown date uses the dd.MM.yyyy format checked in the dialog: 2027-03-12 is displayed as
    // 12.03.2027.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(w.dbgData->gridModel()->displayText(row, dateColumn), QStringLiteral("12.03.2027")) << row;
    EXPECT_EQ(grid().selectedRowCount(), 5) << "the rows stay selected";

    // The main window is made active and its grid refocused so that updateMainActions computes the
    // undo caption for it.
    QApplication::setActiveWindow(&w); // the dialog gave the keyboard back
    w.dbgData->setFocus();
    w.updateMainActions();
    // The undo command's caption is built from the step text.
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: изменение 5 строк"));
    w.acEditUndo->trigger();
    // Index 0 means no step is applied any more.
    EXPECT_EQ(history().index(), 0);
    EXPECT_EQ(schedule().valueAt(2, schedule().fieldByName(u"verification_last_date")), before);
}

TEST_F(SelectionWindow, ARefusedRowIsListedWithCopyAndNothingChanges)
{
    TfmMain &w = openAndFocus();
    const auto [first, second] = rowsOfOneKeyButTheMonth();
    ASSERT_GE(first, 0);
    // Makes the first row current, then Ctrl-clicks the second so that exactly these two rows are
    // marked.
    schedule().setPosition(first);
    const QModelIndex other = w.dbgData->gridModel()->index(second, 1);
    w.dbgData->scrollTo(other);
    QTest::mouseClick(w.dbgData->viewport(), Qt::LeftButton, Qt::ControlModifier, w.dbgData->visualRect(other).center());
    ASSERT_EQ(grid().selectedRowCount(), 2);
    const int monthFirst = int(schedule().valueAt(first, schedule().fieldByName(u"schedule_month")).toInt());

    // The target month always differs from the first row's month: 12, or 11 if it is already 12.
    // Moving both rows of one key there would give two records with the same key.
    BulkChange change{BulkField::Month, monthFirst == 12 ? 11 : 12};
    // apply returns false and leaves everything as it was: no history step and the first row's
    // month unchanged.
    EXPECT_FALSE(commands().apply(change));
    EXPECT_EQ(history().count(), 0);
    EXPECT_EQ(schedule().valueAt(first, schedule().fieldByName(u"schedule_month")).toInt(), monthFirst);
    report::CopyableList *list = commands().refusalList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    const QString text = list->memo->toPlainText();
    // Each refused row is one line with no trailing newline, so no '\n' means exactly one row.
    EXPECT_EQ(text.count(u'\n'), 0) << "one row refused: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Дублирование записей"))) << text.toStdString();
    // The refused row is the later of the two, numbered from 1. For example, with first = 3 and
    // second = 7 the text starts with "Строка 8 (".
    EXPECT_TRUE(text.startsWith(QStringLiteral("Строка %1 (").arg(std::max(first, second) + 1))) << text.toStdString();
    list->findChild<QPushButton *>(QStringLiteral("bCopy"))->click();
    // The Copy button puts exactly the list's text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    EXPECT_TRUE(desktop.messages().empty()) << "the list, not a message per row";
}

TEST_F(SelectionWindow, DeleteActsOnTheSelectionAfterOneQuestion)
{
    TfmMain &w = openAndFocus();
    const int rows = schedule().recordCount();
    selectFirst(3);
    // The Yes answer is queued before trigger, since the question is asked inside it.
    desktop.expectMessage(MessageButton::Yes);
    w.acDataSetDelete->trigger();
    // The question carries the number of selected rows.
    EXPECT_EQ(desktop.messages().back().text, QStringLiteral("Хотите удалить 3 записи?"));
    EXPECT_EQ(schedule().recordCount(), rows - 3);
    ASSERT_EQ(history().count(), 1);
    EXPECT_EQ(history().step(0).text(), QStringLiteral("Удаление 3 строк"));
    // Deleting the rows also removes their selection marks.
    EXPECT_EQ(grid().selectedRowCount(), 0) << "the rows went with their marks";
    // One undo brings back all three records, because the delete was one step.
    history().undo();
    EXPECT_EQ(schedule().recordCount(), rows);
}

TEST_F(SelectionWindow, CtrlCCopiesTheSelectedRowsAsTheGridShowsThem)
{
    TfmMain &w = openAndFocus();
    selectFirst(2);
    QTest::keyClick(w.dbgData, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // The text ends with a newline, so splitting gives an empty last element. One title line, two
    // rows and that empty piece make 4.
    ASSERT_EQ(lines.size(), 4) << "a title line, two rows and the last line's end";
    const QStringList titles = lines[0].split(u'\t');
    // The date column is found by its title rather than by position, since the copied columns
    // follow the grid's order.
    const int date = int(titles.indexOf(QStringLiteral("Дата последней поверки")));
    ASSERT_GE(date, 0) << lines[0].toStdString();
    EXPECT_EQ(lines[1].split(u'\t').size(), titles.size());
    // The copied cell is the grid's display text, formatted, not the stored value.
    EXPECT_EQ(lines[1].split(u'\t')[date], w.dbgData->gridModel()->displayText(0, w.dbgData->columnIndex("verification_last_date")));
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$").match(lines[1].split(u'\t')[date]).hasMatch())
        << lines[1].toStdString();
    commands().acCopyRows->trigger();
    // The menu command produces the same lines as Ctrl+C.
    EXPECT_EQ(QApplication::clipboard()->text().split(u'\n'), lines) << "the menu's command copies the same";
}

} // namespace
} // namespace tabulon::test
