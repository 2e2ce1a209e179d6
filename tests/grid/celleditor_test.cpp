// The grid's cell editor as the windows' commands see it: typing in a row being inserted or edited,
// writing the editor into the row before a command (or keeping it when the row refuses the value),
// no editor left over a row posted or cancelled elsewhere; the find dialog; column widths that do
// not depend on the order of setting columns and table; drop-down lists wide enough and resizable.
#include "gridfixture.h"

#include "grid/dropdown.h"
#include "grid/finddialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScreen>

namespace grid::test {
namespace {

// Makes "month" a pick-list column whose last entry is the longest text, which the drop-down width
// test measures. The grid is then activated and focused, and events are processed so the focus is
// in place before any key is sent.
struct CellEditing : GridFixture
{
    CellEditing()
    {
        auto cols = grid.columns();
        cols[size_t(col("month"))].editor = EditorKind::PickList;
        cols[size_t(col("month"))].pickList = QStringList({"0", "5", "12", "не указан (по графику)"});
        grid.setColumns(cols);
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
        QCoreApplication::processEvents();
    }
    // Reads either editor kind. "?" stands for an editor of any other kind, so a comparison with
    // typed text fails visibly.
    static QString editorText(QWidget *editor)
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line->text();
        if (auto *box = qobject_cast<QComboBox *>(editor))
            return box->currentText();
        return "?";
    }
    // Editors that are neither a line edit nor a combo box are left unchanged.
    static void setEditorText(QWidget *editor, const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(text);
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setEditText(text);
    }
    // Opens the editor of a column in the current row.
    QWidget *openAt(const char *field)
    {
        // Moves the current index to the field's column in the model's current row, so the row and
        // the table cursor stay where they are. openEditor then returns the editor that edit
        // opened, or null if none opened.
        grid.setCurrentIndex(grid.gridModel()->index(grid.gridModel()->currentRow(), col(field)));
        grid.edit(grid.currentIndex());
        return grid.openEditor();
    }
};

TEST_F(CellEditing, TypingInARowBeingInsertedOrEditedEditsInsteadOfSearching)
{
    DataGridOptions o = grid.options();
    // With incremental search on, typing on a stored row would search. The cases check that a row
    // being inserted or edited takes the key as input instead.
    o.incrementalSearch = true;
    grid.setOptions(o);
    struct Case
    {
        const char *name;
        TableState state;
        const char *field;
    };
    const Case cases[] = {
        {"insert, pick list", TableState::Insert, "month"},
        {"insert, text", TableState::Insert, "model"},
        {"edit, pick list", TableState::Edit, "month"},
        {"edit, text", TableState::Edit, "name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from row 1. Insert comes from the key, so the grid makes the row, while
        // Edit comes from the table itself.
        items.setPosition(1);
        if (c.state == TableState::Insert)
            QTest::keyClick(&grid, Qt::Key_Insert);
        else
            items.edit();
        const int row = grid.gridModel()->currentRow();
        grid.setCurrentIndex(grid.gridModel()->index(row, col(c.field)));
        // "5" starts no row's text in "month" but "Манометр"'s month: a search would move.
        type(&grid, "5");
        EXPECT_EQ(items.state(), c.state);
        EXPECT_EQ(grid.currentIndex().row(), row) << "the cursor stays in the row";
        QWidget *editor = grid.openEditor();
        ASSERT_TRUE(editor) << "an editor opened with what was typed";
        EXPECT_EQ(editorText(editor), "5");
        EXPECT_TRUE(grid.searchText().isEmpty());
        // Discarding the editor and cancelling the row leave the table in Browse, so the next case
        // starts the same way.
        grid.discardEditor();
        items.cancel();
        EXPECT_TRUE(errors.isEmpty());
    }
    // A stored row still searches.
    grid.setCurrentIndex(grid.gridModel()->index(0, col("name")));
    type(&grid, "Те");
    EXPECT_EQ(items.position(), 1);
    EXPECT_FALSE(grid.openEditor());
}

TEST_F(CellEditing, CommitWritesTheEditorIntoTheRowAndGivesTheFocusBack)
{
    QWidget *editor = openAt("model");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->hasFocus());
    // Setting the editor's text alone does not touch the table. Only commitEditor writes the
    // value, which puts the table into Edit.
    setEditorText(editor, "МП-160");
    EXPECT_EQ(items.state(), TableState::Browse) << "nothing written yet";
    EXPECT_TRUE(grid.commitEditor());
    EXPECT_FALSE(grid.openEditor());
    EXPECT_EQ(items.state(), TableState::Edit);
    EXPECT_EQ(items.fieldByName(u"model").asString(), "МП-160");
    EXPECT_TRUE(grid.hasFocus()) << "the keys are the grid's again";
    // With no editor open, commitEditor has nothing to write and still reports success.
    EXPECT_TRUE(grid.commitEditor()) << "no editor: nothing to do";

    // The second half checks discard: the editor is closed and its text never reaches the field.
    editor = openAt("model");
    setEditorText(editor, "другая");
    grid.discardEditor();
    EXPECT_FALSE(grid.openEditor());
    EXPECT_EQ(items.fieldByName(u"model").asString(), "МП-160") << "a discarded editor writes nothing";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(CellEditing, AValueTheRowRefusesStaysInItsEditorAndTheCursorStays)
{
    items.setPosition(1);
    QWidget *editor = openAt("month");
    setEditorText(editor, "13"); // the field takes 0 to 12
    // A refused commit returns false, reports one error, and leaves the same editor open with the
    // rejected text, so the user can correct it.
    EXPECT_FALSE(grid.commitEditor());
    ASSERT_EQ(errors.size(), 1) << "the reason is shown";
    EXPECT_EQ(grid.openEditor(), editor);
    EXPECT_EQ(editorText(editor), "13");

    // Leaving the row tries again, is refused again, and neither the cursor nor the table moves.
    grid.setCurrentIndex(grid.gridModel()->index(3, col("month")));
    // The second error comes from the retry that leaving the row makes.
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(items.position(), 1);
    EXPECT_EQ(grid.openEditor(), editor);
    EXPECT_EQ(editorText(editor), "13");

    // Once a value in range is given, the commit succeeds and closes the editor.
    setEditorText(editor, "12");
    EXPECT_TRUE(grid.commitEditor());
    EXPECT_EQ(items.fieldByName(u"month").asInteger(), 12);
    EXPECT_FALSE(grid.openEditor());
}

TEST_F(CellEditing, ARowPostedOrCancelledElsewhereLeavesNoEditorStanding)
{
    // Both endings are called on the table directly, not through the grid. The grid must still
    // drop its editor and take the focus back.
    const std::pair<const char *, std::function<void(Table &)>> ends[] = {
        {"post", [](Table &t) { t.post(); }},
        {"cancel", [](Table &t) { t.cancel(); }},
    };
    for (const auto &[name, end] : ends) {
        SCOPED_TRACE(name);
        items.edit();
        QWidget *editor = openAt("model");
        ASSERT_TRUE(editor);
        end(items);
        EXPECT_EQ(items.state(), TableState::Browse);
        EXPECT_FALSE(grid.openEditor());
        EXPECT_TRUE(grid.hasFocus());
    }
}

TEST_F(CellEditing, TheFindDialogTakesTheKeysEscClosesOnlyItAndItGoesWithTheGrid)
{
    // Ctrl+F opens the find dialog with the focus in its text field. A second Ctrl+F must not
    // create a second dialog.
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    QPointer<FindDialog> dialog = grid.findDialog();
    ASSERT_TRUE(dialog);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialog->textEdit());
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(grid.findChildren<FindDialog *>().size(), 1) << "one at a time";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The dialog goes through deferred deletion, so posted deletions are run before the QPointer
    // is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(grid.isVisible());

    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    dialog = grid.findDialog();
    ASSERT_TRUE(dialog);
    // Hiding the grid must also remove an open dialog.
    grid.hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "no dialog stays behind a grid that went";
    grid.show();
}

TEST_F(CellEditing, DefaultWidthsDoNotDependOnWhetherColumnsOrTableCameFirst)
{
    // The last column gets an explicit width of 150 through forField's third argument, while the
    // others get default widths.
    const std::vector<GridColumn> cols{GridColumn::forField("name"), GridColumn::forField("count"),
                                       GridColumn::forField("KindName"), GridColumn::forField("model", {}, 150)};
    // Two grids set the same columns and table in opposite orders, and every column width must
    // match between them.
    DataGrid columnsFirst, tableFirst;
    columnsFirst.setColumns(cols);
    columnsFirst.setTable(&items);
    tableFirst.setTable(&items);
    tableFirst.setColumns(cols);
    for (int i = 0; i < int(cols.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(columnsFirst.columnWidth(i), tableFirst.columnWidth(i));
    }
    EXPECT_GT(columnsFirst.columnWidth(0), columnsFirst.columnWidth(1)) << "a 30-letter name is wider than a count";
    EXPECT_EQ(columnsFirst.columnWidth(3), 150);
    // The default width stays out of the column record, so a saved layout does not mistake it for
    // a width the user chose.
    EXPECT_EQ(columnsFirst.columns()[0].width, 0) << "a default width is not taken for the user's";
}

TEST_F(CellEditing, DropDownListsShowTheirLongestEntryAndTheUserResizesThem)
{
    auto cols = grid.columns();
    cols[size_t(col("KindName"))].filterLookup = FilterLookup{"kind_id", &kinds, "kind_id", "kind_name"};
    grid.setColumns(cols);
    for (const char *field : {"KindName", "month"})
        grid.setColumnWidth(col(field), 30);
    struct Case
    {
        const char *name;
        std::function<DropDownBox *()> open;
        QString longest;
    };
    // Three kinds of list are covered: a lookup cell, a pick-list cell and the lookup's filter-row
    // box.
    const Case cases[] = {
        {"lookup", [&] { return qobject_cast<DropDownBox *>(openAt("KindName")); }, "Температура"},
        {"pick list", [&] { return qobject_cast<DropDownBox *>(openAt("month")); }, "не указан (по графику)"},
        {"filter row", [&] { return qobject_cast<DropDownBox *>(grid.gridHeader()->filterEditor(col("KindName"))); },
         "Температура"},
    };
    const int screenWidth = grid.screen()->availableGeometry().width();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DropDownBox *box = c.open();
        ASSERT_TRUE(box);
        box->showPopup();
        QWidget *list = box->view()->parentWidget();
        ASSERT_TRUE(list->isVisible());
        // The popup must be wider than the longest entry's text but no wider than the available
        // screen.
        EXPECT_GT(list->width(), box->view()->fontMetrics().horizontalAdvance(c.longest)) << "not cut to the column";
        EXPECT_LE(list->width(), screenWidth);
        ASSERT_TRUE(box->listGrip() && box->listGrip()->isVisible());

        // Dragging the grip makes the list larger.
        const QSize before = list->size();
        QWidget *grip = box->listGrip();
        const QPoint from = grip->mapToGlobal(grip->rect().center());
        // Sends synthetic mouse events straight to the grip, with the local position mapped from
        // the global one, so no real pointer is involved.
        auto mouse = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, grip->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(grip, &e);
        };
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + QPoint(40, 30), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, from + QPoint(40, 30), Qt::NoButton);
        // A drag of 40 by 30 pixels grows the list by exactly that amount.
        EXPECT_EQ(list->size(), before + QSize(40, 30));
        box->hidePopup();
        // The filter-row box belongs to the header, not a cell editor, so only cell editors are
        // discarded.
        if (box != grid.gridHeader()->filterEditor(col("KindName")))
            grid.discardEditor();
    }
    // A cell's list keeps the width the user gave it for the column, and its layout saves it.
    EXPECT_GT(grid.columns()[size_t(col("month"))].dropDownWidth, 30);
    DropDownBox *again = qobject_cast<DropDownBox *>(openAt("month"));
    ASSERT_TRUE(again);
    EXPECT_GE(again->listWidth(), grid.columns()[size_t(col("month"))].dropDownWidth);
    grid.discardEditor();
}

// A cell's list opens on the cell's value, or on its first entry, marked: Enter takes what is
// marked, Down the entry after it. Alt+Down opens it from the cell, and the tooltip says so.
TEST_F(CellEditing, ACellsListOpensOnItsValueOrFirstEntryMarked)
{
    struct Case
    {
        const char *name;
        int row;            // 3: Мановакуумметр, no kind; 1: Термометр, Температура, month 2
        const char *field;
        // marked is the expected current entry of the opened list; afterDown is the entry current
        // after one Down.
        int marked;
        QString afterDown;
    };
    const Case cases[] = {
        {"empty lookup", 3, "KindName", 0, "Температура"},
        {"lookup with a value", 1, "KindName", 1, "Температура"},
        {"pick list without its value", 1, "month", 0, "5"},
        {"pick list with its value", 0, "month", 1, "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.setCurrentIndex(grid.gridModel()->index(c.row, col(c.field)));
        // Every list cell's tooltip carries the hint that Alt+Down opens the list.
        EXPECT_TRUE(grid.currentIndex().data(Qt::ToolTipRole).toString().contains(DropDownBox::cellHint()));
        QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
        auto *box = qobject_cast<DropDownBox *>(grid.openEditor());
        ASSERT_TRUE(box);
        QAbstractItemView *list = box->view();
        ASSERT_TRUE(list->isVisible());
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->currentIndex().isValid());
        EXPECT_EQ(list->currentIndex().row(), c.marked);
        // The entry must be selected as well as current, or Enter would take nothing.
        EXPECT_TRUE(list->selectionModel()->isSelected(list->currentIndex())) << "marked, not only current";
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentIndex().data().toString(), c.afterDown);
        box->hidePopup();
        grid.discardEditor();
        // Cancelling returns the table to Browse, so each case starts from an unedited row.
        items.cancel();
    }
    // A plain text column has no list and so gets no tooltip at all.
    EXPECT_FALSE(grid.gridModel()->index(0, col("name")).data(Qt::ToolTipRole).isValid()) << "a text cell has no list";
}

} // namespace
} // namespace grid::test
