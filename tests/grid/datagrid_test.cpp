// The grid over a table, driven by keys and clicks: current row both ways, editing, posting,
// cancelling, inserting, deleting, title sorting, the filter row, footers, incremental search,
// lookup drop-downs, the columns shown, row marks and the layout record.
#include "gridfixture.h"

#include "grid/gridparts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

namespace grid::test {
namespace {

using GridRows = GridFixture;

TEST_F(GridRows, DefaultColumnsAreTheVisibleFieldsWithTheirLabels)
{
    QStringList titles;
    for (const GridColumn &c : grid.columns())
        titles << c.title;
    // A '|' in a label splits the title into two header levels, so a grid with "Прибор|…" titles
    // has a two-level header.
    EXPECT_EQ(titles, QStringList({"Прибор|Наименование", "Прибор|Модель", "Вид", "К-во|Рабочих", "М-ц"}));
    // The lookup column shows the kind name, or an empty text for the row that has no kind.
    EXPECT_EQ(shown("KindName"), QStringList({"Давление", "Температура", "Давление", ""}));
    EXPECT_EQ(grid.gridHeader()->metrics().levels, 2);
}

TEST_F(GridRows, CurrentRowFollowsBothWays)
{
    // The cursor follows in both directions: moving the table moves the grid, and moving the grid
    // or pressing Down moves the table.
    items.setPosition(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.gridModel()->index(1, col("model")));
    EXPECT_EQ(items.position(), 1);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(items.position(), 2);
    EXPECT_EQ(grid.currentIndex().column(), col("model")) << "the column stays";
}

TEST_F(GridRows, TypingIntoACellEditsAndLeavingTheRowPosts)
{
    grid.setCurrentIndex(grid.gridModel()->index(0, col("model")));
    // F2 opens a line edit over the cell, but the table stays in Browse until the editor commits.
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_TRUE(editor);
    EXPECT_EQ(items.state(), TableState::Browse) << "opening an editor changes nothing";
    editor->setText("МП-160");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits on the next turn of the event loop
    EXPECT_EQ(items.state(), TableState::Edit);
    EXPECT_EQ(shown("model")[0], "МП-160");
    // Leaving the row with Down posts it: the table is back in Browse, the cursor is on row 1, and
    // the stored row holds the new model.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(items.position(), 1);
    EXPECT_EQ(items.valueAt(0, items.fieldByName(u"model")).toString(), "МП-160");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(GridRows, AFailedPostShowsTheErrorAndKeepsRowAndCursor)
{
    grid.setCurrentIndex(grid.gridModel()->index(1, col("name")));
    // An empty name puts the row into Edit, and the post that Down tries is refused.
    grid.gridModel()->setData(grid.currentIndex(), QString(), Qt::EditRole);
    ASSERT_EQ(items.state(), TableState::Edit);
    QTest::keyClick(&grid, Qt::Key_Down);
    // After the refusal, exactly one error is shown while the state, the table position and the
    // grid row all stay put, so the user can fix the value or press Esc.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(items.state(), TableState::Edit);
    EXPECT_EQ(items.position(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(shown()[1], "Термометр") << "Esc cancels the edit";
}

TEST_F(GridRows, InsertShowsTheNewRowInInsertState)
{
    grid.setCurrentIndex(grid.gridModel()->index(2, 0));
    // Insert on row 2 grows the model from 4 to 5 rows and shows the empty new row at row 2, in
    // front of the row that was current.
    QTest::keyClick(&grid, Qt::Key_Insert);
    ASSERT_EQ(items.state(), TableState::Insert);
    EXPECT_EQ(grid.gridModel()->rowCount(), 5);
    EXPECT_EQ(grid.currentIndex().row(), 2) << "the new row stands before the row that was current";
    EXPECT_EQ(shown()[2], "");
    EXPECT_EQ(grid.gridModel()->currentRow(), 2);
    grid.gridModel()->setData(grid.currentIndex(), QStringLiteral("Вольтметр"), Qt::EditRole);
    // Moving up posts the new row. In natural order it then appears after all existing rows.
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(items.recordCount(), 5);
    EXPECT_EQ(shown().last(), "Вольтметр") << "natural order: added last";
}

TEST_F(GridRows, EscOnAnUntouchedInsertRemovesTheRow)
{
    QTest::keyClick(&grid, Qt::Key_Insert);
    // Esc on an inserted row with nothing typed removes it, leaving the original four rows.
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(grid.gridModel()->rowCount(), 4);
}

TEST_F(GridRows, DeleteAbortedByTheTableChangesNothing)
{
    int asked = 0;
    // The table's delete hook throws Abort. The test expects the hook to be asked once, no row to
    // be removed, and no error to be shown.
    items.beforeDelete = [&](Table &) {
        ++asked;
        throw memtable::Abort();
    };
    grid.setCurrentIndex(grid.gridModel()->index(1, 0));
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown().size(), 4);
    EXPECT_TRUE(errors.isEmpty());
    items.beforeDelete = nullptr;
    bool gridAsked = false;
    // Once the hook is cleared, the grid's own question confirms the delete. "Термометр" at row 1
    // is then removed, and the cursor stays on row 1, now the next instrument.
    grid.deleteQuestion = [&] {
        gridAsked = true;
        return true;
    };
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(gridAsked);
    EXPECT_EQ(shown(), QStringList({"Манометр", "Барометр", "Мановакуумметр"}));
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(GridRows, TitleClicksSortInTheTable)
{
    // Sorting happens only because the title signal is connected to applySorting here.
    QObject::connect(&grid, &DataGrid::titleBtnClick, &grid, &DataGrid::applySorting);
    // Three clicks on one title cycle through two sort directions and then back to natural order.
    clickTitle("count");
    EXPECT_EQ(shown(), QStringList({"Термометр", "Барометр", "Манометр", "Мановакуумметр"}));
    clickTitle("count");
    EXPECT_EQ(shown(), QStringList({"Мановакуумметр", "Манометр", "Барометр", "Термометр"}));
    clickTitle("count");
    EXPECT_EQ(shown(), QStringList({"Манометр", "Термометр", "Барометр", "Мановакуумметр"})) << "natural order";
    // Month, then name within equal months; the current row stays current.
    items.setPosition(1);
    // A second title adds a second key, so rows with equal months are ordered by name, and the
    // current row stays current through the re-sort.
    clickTitle("month");
    clickTitle("name");
    EXPECT_EQ(shown(), QStringList({"Мановакуумметр", "Термометр", "Барометр", "Манометр"}));
    EXPECT_EQ(shown()[grid.currentIndex().row()], "Термометр");
    EXPECT_EQ(items.sortFields(), QStringList({"month", "name"}));
    clickTitle("month");
    EXPECT_EQ(shown(), QStringList({"Барометр", "Манометр", "Термометр", "Мановакуумметр"}));
    // A third click on month drops that key, leaving name as the only key. sortIndex counts from
    // 1, so name now has index 1.
    clickTitle("month");
    EXPECT_EQ(items.sortFields(), QStringList({"name"}));
    EXPECT_EQ(grid.columns()[size_t(col("name"))].sortIndex, 1);
}

TEST_F(GridRows, SortingPostsAPendingEditFirst)
{
    QObject::connect(&grid, &DataGrid::titleBtnClick, &grid, &DataGrid::applySorting);
    grid.setCurrentIndex(grid.gridModel()->index(0, col("name")));
    // The pending rename is posted before sorting. "Я-прибор" then sorts to the end and the cursor
    // follows it there.
    grid.gridModel()->setData(grid.currentIndex(), QStringLiteral("Я-прибор"), Qt::EditRole);
    clickTitle("name");
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(shown().last(), "Я-прибор");
    EXPECT_EQ(shown()[grid.currentIndex().row()], "Я-прибор");
}

TEST_F(GridRows, ATitleThatIsNoButtonDoesNotSort)
{
    auto cols = grid.columns();
    // With titleButton off, a title click neither emits the signal nor sets a sort marker. The
    // other columns still emit.
    cols[0].titleButton = false;
    grid.setColumns(cols);
    int clicks = 0;
    QObject::connect(&grid, &DataGrid::titleBtnClick, &grid, [&] { ++clicks; });
    clickTitle("name");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(grid.columns()[0].sortMarker, SortMarker::None);
    clickTitle("model");
    EXPECT_EQ(clicks, 1);
}

TEST_F(GridRows, FilterRowSetsTheTableFilter)
{
    items.setFiltered(true);
    auto *monthEditor = qobject_cast<QLineEdit *>(grid.gridHeader()->filterEditor(col("month")));
    ASSERT_TRUE(monthEditor);
    EXPECT_TRUE(monthEditor->isVisible());
    // Return in the month cell sets "[month] = 5": a number goes unquoted and a text is quoted.
    monthEditor->setText("5");
    QTest::keyClick(monthEditor, Qt::Key_Return);
    EXPECT_EQ(items.filterText(), "[month] = 5");
    EXPECT_EQ(shown(), QStringList({"Манометр", "Барометр"}));
    grid.setColumnFilter(col("name"), "барометр");
    // The name condition comes first although it was set last, so conditions follow column order
    // and are joined with AND.
    EXPECT_EQ(items.filterText(), "[name] = 'барометр' AND [month] = 5");
    EXPECT_EQ(shown(), QStringList({"Барометр"}));
    // "abc" is no month: one error is reported and the previous filter text is kept.
    grid.setColumnFilter(col("month"), "abc");
    ASSERT_EQ(errors.size(), 1) << "a bad cell is reported";
    EXPECT_EQ(items.filterText(), "[name] = 'барометр' AND [month] = 5") << "and the filter stays";
    // clearFilters empties both the table's filter text and every filter cell.
    grid.clearFilters();
    EXPECT_EQ(items.filterText(), "");
    EXPECT_EQ(shown().size(), 4);
    EXPECT_EQ(monthEditor->text(), "");
}

TEST_F(GridRows, LookupFilterCellFiltersOnTheKey)
{
    auto cols = grid.columns();
    cols[size_t(col("KindName"))].filterLookup = FilterLookup{"kind_id", &kinds, "kind_id", "kind_name"};
    grid.setColumns(cols);
    items.setFiltered(true);
    // The lookup filter box offers an empty entry first, then the kind names from the kinds table.
    auto *box = qobject_cast<QComboBox *>(grid.gridHeader()->filterEditor(col("KindName")));
    ASSERT_TRUE(box);
    box->showPopup();
    QStringList offered;
    for (int i = 0; i < box->count(); ++i)
        offered << box->itemText(i);
    box->hidePopup();
    EXPECT_EQ(offered, QStringList({"", "Давление", "Температура"}));
    box->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is raised by hand. The filter
    // then matches the chosen kind's key, not its name.
    Q_EMIT box->activated(1);
    EXPECT_EQ(items.filterText(), QStringLiteral("[kind_id] IN ('%1')").arg(guid(1)));
    EXPECT_EQ(shown(), QStringList({"Манометр", "Барометр"}));
}

// Typing into a list's filter cell filters once the typing pauses, with the name the box completes;
// a column of a few fixed values offers them the same way.
TEST_F(GridRows, ListFilterCellsFilterAsTheUserTypes)
{
    auto cols = grid.columns();
    cols[size_t(col("KindName"))].filterLookup = FilterLookup{"kind_id", &kinds, "kind_id", "kind_name"};
    cols[size_t(col("model"))].filterPickList = QStringList({"МП-100", "ТС-1"});
    grid.setColumns(cols);
    items.setFiltered(true);
    // The window is activated so that typing into the filter boxes reaches them.
    QApplication::setActiveWindow(&grid);
    struct Case
    {
        const char *field;
        QString typed;
        QStringList rows;
    };
    const Case cases[] = {
        {"KindName", QStringLiteral("темп"), {"Термометр"}},
        {"KindName", QStringLiteral("Давление"), {"Манометр", "Барометр"}},
        {"model", QStringLiteral("ТС"), {"Термометр"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto *box = qobject_cast<QComboBox *>(grid.gridHeader()->filterEditor(col(c.field)));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->toolTip().contains(QStringLiteral("из списка")));
        box->setFocus();
        box->lineEdit()->clear();
        type(box->lineEdit(), c.typed);
        // Right after typing, all four rows are still shown. Only after twice the typing pause
        // does the filter apply.
        EXPECT_EQ(shown().size(), 4) << "not at every key";
        QTest::qWait(GridHeader::kTypingPause * 2);
        EXPECT_EQ(shown(), c.rows);
        grid.clearFilters();
    }
}

TEST_F(GridRows, HiddenFilterRowShowsNoEditors)
{
    // Hiding the filter row hides its editors and makes the header shorter than when the row is
    // shown.
    grid.setFilterRowVisible(false);
    EXPECT_FALSE(grid.gridHeader()->filterEditor(0)->isVisible());
    const int without = grid.gridHeader()->sizeHint().height();
    grid.setFilterRowVisible(true);
    EXPECT_TRUE(grid.gridHeader()->filterEditor(0)->isVisible());
    EXPECT_GT(grid.gridHeader()->sizeHint().height(), without);
}

TEST_F(GridRows, FootersFollowEditsFiltersAndDeletes)
{
    auto cols = grid.columns();
    cols[size_t(col("name"))].footer = FooterKind::Count;
    cols[size_t(col("count"))].footer = FooterKind::Sum;
    grid.setColumns(cols);
    DataGridOptions o = grid.options();
    o.footer = true;
    grid.setOptions(o);
    EXPECT_TRUE(grid.footerBar()->isVisible());
    GridModel *m = grid.gridModel();
    auto footers = [&]() -> QString { return m->footerText(col("name")) + " " + m->footerText(col("count")); };
    // "4 10" means 4 rows counted and counts summing to 10.
    EXPECT_EQ(footers(), "4 10");
    grid.setCurrentIndex(m->index(0, col("count")));
    // Setting row 0's count to 13 gives 20 before posting, so the row held 3: 10 − 3 + 13 = 20.
    // Esc then brings the sum back to 10.
    m->setData(grid.currentIndex(), 13, Qt::EditRole);
    EXPECT_EQ(footers(), "4 20") << "the row being edited counts with its new value";
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(footers(), "4 10");
    items.setFiltered(true);
    grid.setColumnFilter(col("month"), "5");
    EXPECT_EQ(footers(), "2 5");
    grid.clearFilters();
    items.setPosition(3);
    // Removing row 3 leaves three rows summing to 6, so that row's count was 4.
    items.remove();
    EXPECT_EQ(footers(), "3 6");
}

TEST_F(GridRows, IncrementalSearchMovesInsteadOfEditing)
{
    DataGridOptions o = grid.options();
    o.incrementalSearch = true;
    grid.setOptions(o);
    grid.setCurrentIndex(grid.gridModel()->index(0, col("name")));
    // The typed text moves the cursor to the first row whose name starts with it. It opens no
    // editor and leaves the table in Browse.
    type(&grid, "Те");
    EXPECT_EQ(items.position(), 1);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr) << "no editor opened";
    EXPECT_EQ(grid.searchText(), "Те");
    // Two Backspaces clear the two search letters, so "манов" starts a fresh search. That search
    // matches "Мановакуумметр" regardless of case, and not "Манометр".
    QTest::keyClick(&grid, Qt::Key_Backspace);
    QTest::keyClick(&grid, Qt::Key_Backspace);
    type(&grid, "манов");
    EXPECT_EQ(items.position(), 3);
    // An extra letter that matches no row leaves the cursor where it is, and the search text does
    // not take the letter.
    QTest::keyClick(&grid, Qt::Key_X);
    EXPECT_EQ(items.position(), 3) << "no row starts so: the cursor stays";
    EXPECT_EQ(grid.searchText(), "манов");
}

TEST_F(GridRows, LookupDropDownStartsWithARowThatClears)
{
    auto cols = grid.columns();
    cols[size_t(col("KindName"))].dropDownSpecRow = true;
    grid.setColumns(cols);
    grid.setCurrentIndex(grid.gridModel()->index(0, col("KindName")));
    grid.edit(grid.currentIndex());
    auto *box = qobject_cast<QComboBox *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_TRUE(box);
    // The special row makes three entries: a clearing row first, then the two kinds.
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), "Давление");
    box->setCurrentIndex(2);
    Q_EMIT box->activated(2);
    EXPECT_EQ(items.fieldByName(u"kind_id").asString(), guid(2));
    EXPECT_EQ(shown("KindName")[0], "Температура");
    grid.edit(grid.currentIndex());
    box = qobject_cast<QComboBox *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_TRUE(box);
    // Choosing the first entry makes kind_id null, and the cell shows nothing.
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    EXPECT_TRUE(items.fieldByName(u"kind_id").isNull());
    EXPECT_EQ(shown("KindName")[0], "");
}

TEST_F(GridRows, SpinAndPickListEditors)
{
    auto cols = grid.columns();
    cols[size_t(col("count"))].editor = EditorKind::Spin;
    cols[size_t(col("count"))].spinMin = 2;
    cols[size_t(col("month"))].editor = EditorKind::PickList;
    cols[size_t(col("month"))].pickList = QStringList({"0", "1", "12"});
    grid.setColumns(cols);
    grid.setCurrentIndex(grid.gridModel()->index(1, col("count")));
    grid.edit(grid.currentIndex());
    auto *spin = qobject_cast<QSpinBox *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_TRUE(spin);
    // The minimum comes from the column setting, while the maximum of 65535 is the field's own
    // limit.
    EXPECT_EQ(spin->minimum(), 2);
    EXPECT_EQ(spin->maximum(), 65535) << "the field's own limit";
    spin->stepDown();
    EXPECT_EQ(spin->value(), 2) << "stops at the minimum";
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(items.fieldByName(u"count").asInteger(), 2);
    grid.setCurrentIndex(grid.gridModel()->index(1, col("month")));
    grid.edit(grid.currentIndex());
    auto *pick = qobject_cast<QComboBox *>(grid.indexWidget(grid.currentIndex()));
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->count(), 3);
    // "13" is typed past the pick list. The table refuses it with one error, and month keeps its
    // value of 2.
    pick->setEditText("13");
    QTest::keyClick(pick, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1) << "a month out of range is refused by the table";
    EXPECT_EQ(items.fieldByName(u"month").asInteger(), 2);
}

TEST_F(GridRows, EllipsisButtonRaisesTheEditButtonSignal)
{
    auto cols = grid.columns();
    cols[size_t(col("model"))].editor = EditorKind::Ellipsis;
    grid.setColumns(cols);
    int clicked = -1;
    QObject::connect(&grid, &DataGrid::editButtonClicked, &grid, [&](int c) { clicked = c; });
    grid.setCurrentIndex(grid.gridModel()->index(1, col("model")));
    const QRect cell = grid.visualRect(grid.currentIndex());
    // A click 3 pixels inside the cell's right edge hits the ellipsis button. It reports the
    // column through editButtonClicked without starting an edit.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(clicked, col("model"));
    EXPECT_EQ(items.state(), TableState::Browse);
}

TEST_F(GridRows, RequiredEmptyCellsAreHighlighted)
{
    DataGridOptions o = grid.options();
    o.highlightRequired = true;
    grid.setOptions(o);
    QTest::keyClick(&grid, Qt::Key_Insert);
    // In the new row, the required but empty name gets a background, while model, which is not
    // required, gets none.
    const QModelIndex name = grid.gridModel()->index(grid.gridModel()->currentRow(), col("name"));
    const QModelIndex model = grid.gridModel()->index(grid.gridModel()->currentRow(), col("model"));
    EXPECT_TRUE(name.data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(model.data(Qt::BackgroundRole).isValid());
}

TEST_F(GridRows, LayoutSurvivesANewGrid)
{
    GridHeader *h = grid.gridHeader();
    h->resizeSection(col("model"), 155);
    h->moveSection(h->visualIndex(col("month")), 0);
    h->setSectionHidden(col("count"), true);
    // The header hides the count column, and the column record is also marked not visible, because
    // the saved layout keeps the record's own flag.
    auto &cols = grid.gridModel()->mutableColumns();
    cols[size_t(col("count"))].visible = false;
    // Clicking name twice and model once leaves name with the Up marker and model as the second
    // key.
    clickTitle("name");
    clickTitle("name");
    clickTitle("model");
    grid.setRowHeight(24);
    const QByteArray layout = grid.saveLayout();

    DataGrid again;
    again.setTable(&items);
    // A fresh grid over the same table restores width, order, hidden column, row height and sort
    // markers. The table itself stays unsorted.
    ASSERT_TRUE(again.restoreLayout(layout));
    GridHeader *h2 = again.gridHeader();
    EXPECT_EQ(h2->sectionSize(col("model")), 155);
    EXPECT_EQ(h2->logicalIndex(0), col("month"));
    EXPECT_TRUE(h2->isSectionHidden(col("count")));
    EXPECT_EQ(again.rowHeight(), 24);
    EXPECT_EQ(again.columns()[size_t(col("name"))].sortMarker, SortMarker::Up);
    EXPECT_EQ(again.columns()[size_t(col("model"))].sortIndex, 2);
    EXPECT_TRUE(items.sortFields().isEmpty()) << "markers are restored, not applied";
    // Bytes that are not a layout are refused and make restoreLayout return false.
    EXPECT_FALSE(again.restoreLayout(QByteArray("junk")));
}

TEST_F(GridRows, ColumnsAreShownAndHiddenFromTheirMenuButTheLastStays)
{
    QMenu menu;
    grid.fillColumnsMenu(&menu);
    QStringList titles;
    for (QAction *a : menu.actions())
        titles << a->text();
    // Menu entries join the two title levels with ": " instead of '|'.
    EXPECT_EQ(titles, QStringList({"Прибор: Наименование", "Прибор: Модель", "Вид", "К-во: Рабочих", "М-ц"}));
    menu.actions()[1]->trigger();
    EXPECT_TRUE(grid.isColumnHidden(col("model")));
    EXPECT_FALSE(grid.columns()[size_t(col("model"))].visible) << "the layout keeps it";
    grid.setColumnVisible(col("model"), true);
    EXPECT_FALSE(grid.isColumnHidden(col("model")));
    EXPECT_GT(grid.columnWidth(col("model")), 0);
    // Hiding every column in turn leaves the last one, month, shown, because the grid keeps at
    // least one column visible.
    for (const char *f : {"name", "model", "KindName", "count", "month"})
        grid.setColumnVisible(col(f), false);
    EXPECT_FALSE(grid.isColumnHidden(col("month"))) << "one column always stays";
}

TEST_F(GridRows, MarkedRowsGetBackgroundIconAndTooltip)
{
    const memtable::Field &month = items.fieldByName(u"month");
    // Rows whose month is 1 get a colour, an icon and a tooltip from the marker. The icon goes
    // only into the "model" column, while tooltip and background apply to every cell of the row.
    grid.gridModel()->setRowMarker(
        [&month](const Table &t, const memtable::Cell *cells) -> std::optional<RowMark> {
            if (t.valueIn(month, cells).toInt() != 1)
                return std::nullopt;
            return RowMark{QColor(Qt::red), QIcon(QPixmap(8, 8)), QStringLiteral("январь")};
        },
        QStringLiteral("model"));
    GridModel *m = grid.gridModel();
    for (int row = 0; row < m->rowCount(); ++row) {
        SCOPED_TRACE(row);
        const bool marked = m->value(row, col("month")).toInt() == 1;
        EXPECT_EQ(m->index(row, col("name")).data(Qt::ToolTipRole).toString(), marked ? "январь" : "");
        EXPECT_EQ(m->index(row, col("name")).data(Qt::BackgroundRole).isValid(), marked);
        EXPECT_EQ(m->index(row, col("model")).data(Qt::DecorationRole).isValid(), marked);
        EXPECT_FALSE(m->index(row, col("name")).data(Qt::DecorationRole).isValid());
    }
    // The row being inserted is marked from its buffer.
    QTest::keyClick(&grid, Qt::Key_Insert);
    items.fieldByName(u"month").setAsInteger(1);
    EXPECT_EQ(m->index(m->currentRow(), col("name")).data(Qt::ToolTipRole).toString(), "январь");
}

TEST_F(GridRows, RowIndicatorFollowsTheState)
{
    EXPECT_EQ(grid.gridModel()->currentRow(), 0);
    // Painting runs once before the insert and once after, so the indicator is drawn in both
    // states without failing.
    grid.grab(); // paints every part once, indicator and header included
    QTest::keyClick(&grid, Qt::Key_Insert);
    EXPECT_EQ(grid.gridModel()->currentRow(), 0);
    // The insert row has no table position yet, so it maps to -1. Model row 1 is table position 0,
    // and table position 0 maps back to model row 1.
    EXPECT_EQ(grid.gridModel()->tablePosition(0), -1);
    EXPECT_EQ(grid.gridModel()->tablePosition(1), 0);
    EXPECT_EQ(grid.gridModel()->modelRow(0), 1);
    grid.grab();
}

} // namespace
} // namespace grid::test
