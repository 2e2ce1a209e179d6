// Rows selected besides the current one: Shift and Ctrl with clicks in cells and on the row
// indicator, Shift with the row keys, Ctrl+A over the rows a filter lets through, the selection
// following its rows through a sort and ending with the filter, the rows copied as
// tab-separated text; and the keys the grid had before keeping their meaning.
#include "gridfixture.h"

#include "grid/gridmodel.h"
#include "grid/gridparts.h"

#include <QClipboard>
#include <QLineEdit>

namespace grid::test {
namespace {

// Each test starts with row selection switched on and the grid as the focused active window, so
// clicks and key presses reach it as they would from a user.
struct Selection : GridFixture
{
    // The options are copied, changed and given back whole through setOptions, the same way the
    // last test switches the option off.
    Selection()
    {
        DataGridOptions o = grid.options();
        o.rowSelection = true;
        grid.setOptions(o);
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }

    // These are model row numbers, and every expectation lists them in ascending order whatever
    // order the rows were chosen in.
    std::vector<int> selected() const { return grid.gridModel()->selectedRows(); }

    // Clicks the centre of the row's cell in the named column. The default "model" column is why
    // the current column after a click is "model".
    void click(int row, Qt::KeyboardModifiers mods = {}, const char *field = "model")
    {
        const QRect r = grid.visualRect(grid.gridModel()->index(row, col(field)));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, r.center());
    }
    // Presses the vertical header halfway across, at the middle of the row's section.
    // sectionViewportPosition is measured in the header viewport, so the row has to be scrolled
    // into view.
    void clickIndicator(int row, Qt::KeyboardModifiers mods = {})
    {
        QHeaderView *ind = grid.verticalHeader();
        const QPoint at(ind->width() / 2, ind->sectionViewportPosition(row) + ind->sectionSize(row) / 2);
        QTest::mouseClick(ind->viewport(), Qt::LeftButton, mods, at);
    }
    // Keys go to the grid itself, not its viewport, which is where the grid's own key handling
    // gets them.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&grid, k, mods); }
    using Rows = std::vector<int>;
};

// Trace: a click on 0, then Shift on 2, gives {0,1,2}. Ctrl on 3 adds it and Ctrl on 1 removes it,
// leaving {0,2,3} with 1 as the anchor. Shift on 0 then replaces the selection with the range
// 1..0, and Ctrl+Shift on 2 adds 1..2 to it, giving {0,1,2}.
TEST_F(Selection, ShiftAndCtrlClicksInCellsSelectRowsAndMoveTheCurrentRow)
{
    click(0);
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{0, 1, 2}));
    EXPECT_EQ(items.position(), 2) << "the record cursor goes where the user clicked";
    EXPECT_EQ(grid.currentIndex().column(), col("model"));

    click(3, Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{0, 1, 2, 3}));
    click(1, Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{0, 2, 3})) << "Ctrl takes a selected row out";
    click(0, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{0, 1})) << "Shift ranges from the row Ctrl clicked last";
    click(2, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{0, 1, 2})) << "Ctrl+Shift adds the range";

    click(3);
    EXPECT_TRUE(selected().empty()) << "a plain click ends the selection";
    EXPECT_EQ(items.position(), 3);

    // The current row counts as chosen: Ctrl with another row selects both.
    click(1, Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{1, 3}));
    EXPECT_EQ(items.state(), TableState::Browse) << "selecting edits nothing";
    EXPECT_TRUE(errors.isEmpty());
}

// Unlike a plain click in a cell, a plain click on the indicator selects that row. Ctrl on 2 takes
// it out of {1,2,3}, and a plain click on 0 replaces everything with {0}.
TEST_F(Selection, TheRowIndicatorSelectsTheRowPressedAndRangesWithShift)
{
    clickIndicator(1);
    EXPECT_EQ(selected(), (Rows{1}));
    EXPECT_EQ(items.position(), 1);
    clickIndicator(3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{1, 2, 3}));
    clickIndicator(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{1, 3}));
    clickIndicator(0);
    EXPECT_EQ(selected(), (Rows{0}));
}

// The anchor stays at row 1 throughout. Shift+Down twice reaches 3, Shift+Up goes back to 2, and
// Shift+Home and Shift+End range from 1 to rows 0 and 3. With the four rows here, PageUp and
// PageDown reach the same ends.
TEST_F(Selection, ShiftWithTheRowKeysRangesFromWhereItStarted)
{
    items.setPosition(1);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{1, 2, 3}));
    EXPECT_EQ(items.position(), 3);
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{1, 2}));
    key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{0, 1})) << "Shift+Home goes to the first row, not the first cell";
    EXPECT_EQ(grid.currentIndex().column(), col("name"));
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{1, 2, 3}));
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{0, 1}));
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (Rows{1, 2, 3}));

    // Moving within the row keeps it; moving to another row without Shift ends it.
    key(Qt::Key_Right);
    EXPECT_EQ(selected(), (Rows{1, 2, 3}));
    // Plain Up from row 3 lands on row 2 and drops the whole selection, the anchor included.
    key(Qt::Key_Up);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(items.position(), 2);
}

// Filtering "month" on "5" leaves two rows, so Ctrl+A chooses view rows 0 and 1. Changing the
// filter empties the selection and does not map it onto the four rows now shown.
TEST_F(Selection, CtrlASelectsTheRowsTheFilterLetsThroughAndAnotherFilterEndsIt)
{
    items.setFiltered(true);
    grid.setColumnFilter(col("month"), "5");
    ASSERT_EQ(grid.gridModel()->rowCount(), 2);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), (Rows{0, 1}));
    EXPECT_EQ(grid.selectedRowCount(), 2);
    grid.setColumnFilter(col("month"), "");
    EXPECT_EQ(grid.gridModel()->rowCount(), 4);
    EXPECT_TRUE(selected().empty()) << "rows chosen under one filter are not chosen under another";

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 4u);
    // Closing and opening the table reloads the rows, and the selection is dropped even though the
    // same four rows come back.
    items.close();
    items.open();
    EXPECT_EQ(grid.selectedRowCount(), 0) << "reloaded rows are not the ones selected";
}

// With focus in a column's filter editor, Ctrl+A is left to the line edit and the grid's rows stay
// unselected.
TEST_F(Selection, CtrlAInTheFilterRowSelectsItsTextNotTheRows)
{
    auto *filter = qobject_cast<QLineEdit *>(grid.gridHeader()->filterEditor(col("name")));
    ASSERT_TRUE(filter);
    filter->setFocus();
    type(filter, "Ман");
    QTest::keyClick(filter, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(filter->selectedText(), "Ман");
    EXPECT_EQ(grid.selectedRowCount(), 0);
}

// Rows 1..3 are chosen and then sorted by name. The selection follows the records to their new
// rows 0, 1 and 3.
TEST_F(Selection, ASelectedRowStaysSelectedThroughASortAndGoesWhenDeleted)
{
    click(1);                              // Термометр
    click(3, Qt::ShiftModifier);           // to Мановакуумметр
    clickTitle("name");
    grid.applySorting();
    ASSERT_EQ(shown(), QStringList({"Барометр", "Мановакуумметр", "Манометр", "Термометр"}));
    EXPECT_EQ(selected(), (Rows{0, 1, 3}));

    // Removing record 1 drops it from {0,1,3}. Record 3 moves up one, so the result is {0,2}.
    items.setPosition(1);
    items.remove();
    EXPECT_EQ(selected(), (Rows{0, 2})) << "a deleted row leaves the selection";
}

// F2 opens the editor and Return commits the text. processEvents lets the editor's delayed closing
// run before the next key.
TEST_F(Selection, EditingACellOfASelectedRowKeepsTheSelection)
{
    click(0);
    click(1, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(grid.openEditor());
    ASSERT_TRUE(editor);
    editor->setText("ТС-2");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Moving right inside the edited row leaves the table in Edit and keeps both selected rows.
    // Escape then cancels, so the model cell shows its old value again.
    key(Qt::Key_Right);
    EXPECT_EQ(items.state(), TableState::Edit);
    EXPECT_EQ(selected(), (Rows{0, 1}));
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(shown("model")[1], "ТС-1");
}

// Hidden columns are left out and the moved "month" column comes first. The copy follows the
// visible column order and starts with a line of titles.
TEST_F(Selection, CopyPutsTheRowsShownAsTabSeparatedTextOnTheClipboard)
{
    grid.setColumnVisible(col("count"), false);
    grid.gridHeader()->moveSection(grid.gridHeader()->visualIndex(col("month")), 0);
    click(2);
    click(0, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              "М-ц\tПрибор: Наименование\tПрибор: Модель\tВид\n"
              "5\tМанометр\tМП-100\tДавление\n"
              "5\tБарометр\tБ-2\tДавление\n");
    // With nothing selected, the current row.
    click(3);
    grid.copyRows();
    EXPECT_EQ(QApplication::clipboard()->text().section(u'\n', 1), "1\tМановакуумметр\tМВ\t\n");
}

// Ctrl+Delete with a selection only calls deleteSelection and removes nothing itself. Without a
// selection the current row is deleted, taking the count from 4 to 3.
TEST_F(Selection, CtrlDeleteHandsTheSelectionToTheWindow)
{
    int asked = 0;
    grid.deleteSelection = [&] { ++asked; };
    click(0);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(items.recordCount(), 3) << "no selection: the current row goes, as before";
    click(0);
    click(1, Qt::ShiftModifier);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(items.recordCount(), 3);
    // A row being inserted goes first, as without a selection.
    key(Qt::Key_Insert);
    ASSERT_EQ(items.state(), TableState::Insert);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(items.recordCount(), 3);
}

// With rowSelection off, Shift-click and Ctrl+A only move the record cursor, here to row 2.
TEST_F(Selection, AGridWithoutTheOptionOnlyMoves)
{
    DataGridOptions o = grid.options();
    o.rowSelection = false;
    grid.setOptions(o);
    click(0);
    click(2, Qt::ShiftModifier);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid.selectedRowCount(), 0);
    EXPECT_EQ(items.position(), 2);
}

} // namespace
} // namespace grid::test
