// Due dates in the main window: the marks of rows not in order, the computed columns and their
// filter, the «Проверка графика» list, and next year's schedule from the File menu.
#include "appfixture.h"

#include "app/duelistdlg.h"
#include "app/duemarks.h"
#include "grid/gridheader.h"
#include "grid/gridmodel.h"
#include "memtable/rowstore.h"
#include "reportui/copyablelist.h"
#include "schedule/scheduledue.h"

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace tabulon::test {
namespace {

// Rows in these helpers are grid model rows; modelRow and tablePosition translate between them and
// table positions.
struct DueDates : AppTest
{
    // The model row of the first visible row in state, -1 when none; byUnit: one whose state a
    // unit's verification record decided, else one its own last date decided.
    int rowIn(DueState state, bool byUnit = false)
    {
        ScheduleDue due(window().tables());
        Table &s = schedule();
        // Goes through the table positions in order and returns the first row that matches, mapped
        // to its model row; an empty c.unit means the row's own date decided its state.
        for (int pos = 0; pos < s.recordCount(); ++pos)
            if (const DueCheck c = due.checkRow(s.rowIdAt(pos)); c.state == state && c.unit.isEmpty() != byUnit)
                return window().dbgData->gridModel()->modelRow(pos);
        return -1;
    }
    // The column is looked up by field name in the grid, so the index does not depend on the
    // column order.
    QModelIndex cell(int row, const char *field)
    {
        grid::DataGrid *g = window().dbgData;
        return g->gridModel()->index(row, g->columnIndex(QString::fromLatin1(field)));
    }
};

TEST_F(DueDates, RowsNotInOrderAreMarkedWithColourIconAndWhy)
{
    openDemo();
    const struct
    {
        DueState state;
        bool byUnit;
        const char *tip;
    } cases[] = {
        {DueState::Overdue, false, "Просрочено: срок поверки 10.2026 — просрочено на "},
        {DueState::OtherMonth, false, "Другой месяц: срок поверки "},
        {DueState::NotThisYear, false, "Не в этом году: срок поверки "},
        {DueState::NoData, false, "Нет данных: нет даты последней поверки"},
        // A unit's certificate runs out before the row's own date says: the tooltip names it.
        {DueState::Overdue, true, "Просрочено: срок поверки 09.2026 — просрочено на 3 мес.; заводской № 0546665, "
                                  "свидетельство № С-ВЯ/01-04-2026/914650271 действительно до 30.09.2026"},
    };
    // Each case finds a demo row in that state, then checks the notes cell's colour and tooltip
    // prefix and that the icon sits on the InstrumentName cell only.
    for (const auto &c : cases) {
        const int row = rowIn(c.state, c.byUnit);
        // The expected tooltip is the failure message when the demo folder has no such row.
        ASSERT_GE(row, 0) << c.tip;
        EXPECT_EQ(cell(row, "notes").data(Qt::BackgroundRole).value<QBrush>().color(), dueStateColor(c.state));
        EXPECT_TRUE(cell(row, "notes").data(Qt::ToolTipRole).toString().startsWith(QString::fromUtf8(c.tip)))
            << cell(row, "notes").data(Qt::ToolTipRole).toString().toStdString();
        EXPECT_FALSE(cell(row, "InstrumentName").data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_FALSE(cell(row, "notes").data(Qt::DecorationRole).isValid()) << "the icon stands in one column";
    }
    // An in-order row has neither a tooltip nor an icon.
    const int fine = rowIn(DueState::InOrder);
    ASSERT_GE(fine, 0);
    EXPECT_FALSE(cell(fine, "notes").data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(cell(fine, "InstrumentName").data(Qt::DecorationRole).isValid());
}

TEST_F(DueDates, TheMarkFollowsTheRowBeingEdited)
{
    TfmMain &w = openDemo();
    // Setting schedule_month to the due month puts an other-month row in order; the state and the
    // mark are read from the edit buffer before any post.
    const int row = rowIn(DueState::OtherMonth);
    ASSERT_GE(row, 0);
    Table &s = schedule();
    // The model row is mapped back to a table position so that the current record is the row
    // shown.
    s.setPosition(w.dbgData->gridModel()->tablePosition(row));
    const int dueMonth = s.fieldByName(u"DueDate").asDate().month();
    s.edit();
    s.fieldByName(u"schedule_month").setAsInteger(dueMonth);
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("В порядке"));
    EXPECT_FALSE(cell(row, "notes").data(Qt::ToolTipRole).isValid()) << "the buffer, before the post";
    // Cancelling restores the stored values, so the tooltip is back.
    s.cancel();
    EXPECT_TRUE(cell(row, "notes").data(Qt::ToolTipRole).isValid());
}

TEST_F(DueDates, WhileARowIsInsertedTheOtherRowsKeepTheirOwnMarks)
{
    TfmMain &w = openDemo();
    grid::GridModel *model = w.dbgData->gridModel();
    const int row = rowIn(DueState::Overdue);
    // row must be at least 1 so that the inserted row has a neighbour above as well as below.
    ASSERT_GE(row, 1);
    Table &s = schedule();
    // Inserted before the overdue row, then before an in-order one: each neighbour reads its own values.
    for (const int at : {row, rowIn(DueState::InOrder)}) {
        ASSERT_GE(at, 0);
        s.setPosition(model->tablePosition(at));
        // The current row's tooltip is kept to compare with after the insert is cancelled.
        const QVariant tip = cell(at, "notes").data(Qt::ToolTipRole);
        s.insert();
        // insertRow returns the model row of the new, empty buffer row; its neighbours then sit at
        // ins - 1 and ins + 1.
        const int ins = model->insertRow();
        ASSERT_GE(ins, 0);
        // Each neighbour must show what a fresh check of its own row id gives, or no tooltip when
        // in order; a neighbour outside the grid is skipped.
        for (const int r : {ins - 1, ins + 1}) {
            if (r < 0 || r >= model->rowCount())
                continue;
            const int pos = model->tablePosition(r);
            ScheduleDue due(w.tables());
            const DueCheck own = due.checkRow(s.rowIdAt(pos));
            const QVariant shown = cell(r, "notes").data(Qt::ToolTipRole);
            if (own.inOrder())
                EXPECT_FALSE(shown.isValid()) << shown.toString().toStdString();
            else
                EXPECT_EQ(shown.toString(), dueToolTip(own));
        }
        // The first 11 characters are the no-data label with its colon.
        EXPECT_EQ(cell(ins, "notes").data(Qt::ToolTipRole).toString().left(11), QStringLiteral("Нет данных:"))
            << "the new row: its empty buffer";
        s.cancel();
        // After the cancel the original row's tooltip equals the one saved before the insert.
        EXPECT_EQ(cell(at, "notes").data(Qt::ToolTipRole), tip);
    }
}

TEST_F(DueDates, ComputedColumnsAreHiddenUntilShownAndTheLayoutKeepsThem)
{
    TfmMain &w = openDemo();
    grid::DataGrid *g = w.dbgData;
    const int due = g->columnIndex(QStringLiteral("DueDate")), state = g->columnIndex(QStringLiteral("DueState"));
    ASSERT_GE(due, 0);
    ASSERT_GE(state, 0);
    // Both computed columns start hidden when the window first opens.
    EXPECT_TRUE(g->isColumnHidden(due));
    EXPECT_TRUE(g->isColumnHidden(state));

    // The View menu lists every column; checking one shows it.
    QMenu columns;
    g->fillColumnsMenu(&columns);
    QAction *stateEntry = nullptr;
    for (QAction *a : columns.actions())
        if (a->text() == QStringLiteral("Состояние"))
            stateEntry = a;
    ASSERT_TRUE(stateEntry);
    EXPECT_FALSE(stateEntry->isChecked());
    // One trigger of the unchecked entry shows the column; the width check rules out a column
    // shown at zero width.
    stateEntry->trigger();
    EXPECT_FALSE(g->isColumnHidden(state));
    EXPECT_GT(g->columnWidth(state), 20);
    EXPECT_EQ(g->gridModel()->displayText(rowIn(DueState::Overdue), state), QStringLiteral("Просрочено"));

    // The filter row takes the computed column like any other; its cell offers the states.
    auto *stateFilter = qobject_cast<QComboBox *>(g->gridHeader()->filterEditor(state));
    ASSERT_TRUE(stateFilter);
    stateFilter->showPopup();
    QStringList offered;
    for (int i = 0; i < stateFilter->count(); ++i)
        offered << stateFilter->itemText(i);
    stateFilter->hidePopup();
    // An empty item first, then every state label.
    EXPECT_EQ(offered, QStringList({"", "Просрочено", "Другой месяц", "Не в этом году", "Нет данных", "В порядке"}));
    g->setColumnFilter(state, QStringLiteral("Просрочено"));
    // In the demo folder the overdue filter leaves 13 rows; clearing the filters brings back all
    // 420.
    EXPECT_EQ(schedule().recordCount(), 13);
    g->clearFilters();
    EXPECT_EQ(schedule().recordCount(), 420);

    // A new window over the same settings file must bring back DueState shown and DueDate still
    // hidden.
    closeWindow();
    main.reset();
    openDemo();
    EXPECT_FALSE(window().dbgData->isColumnHidden(state)) << "restored from the saved layout";
    EXPECT_TRUE(window().dbgData->isColumnHidden(due));
}

TEST_F(DueDates, TheCheckListMovesTheGridCopiesAndFollowsTheSchedule)
{
    TfmMain &w = openDemo();
    // The list opens non-modal with the demo folder's 35 entries, overdue first.
    w.acViewDueList->trigger();
    TdlgDueList *list = w.dlgDueList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(list->isModal());
    ASSERT_EQ(list->list->topLevelItemCount(), 35);
    EXPECT_EQ(list->list->topLevelItem(0)->text(0), QStringLiteral("Просрочено"));
    EXPECT_EQ(list->list->headerItem()->text(5), QStringLiteral("Срок поверки"));

    // A double click moves the main grid to the row, also when the grid's filter hides it.
    Table &s = schedule();
    // Month 13 matches no row, so the grid is empty before the double click.
    w.dbgData->setColumnFilter(w.dbgData->columnIndex(QStringLiteral("schedule_month")), QStringLiteral("13"));
    EXPECT_EQ(s.recordCount(), 0);
    QTreeWidgetItem *third = list->list->topLevelItem(2);
    list->list->scrollToItem(third);
    const QPoint at = list->list->visualItemRect(third).center();
    // A click selects the item first; the double click on the same point then acts on it.
    QTest::mouseClick(list->list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(s.recordCount(), 420) << "the filter that hid the row is gone";
    // The table's bookmark becomes the entry's row, and the grid's current index follows the
    // model's current row.
    EXPECT_EQ(s.bookmark(), list->entries()[2].row);
    EXPECT_EQ(w.dbgData->currentIndex().row(), w.dbgData->gridModel()->currentRow());

    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("bCopy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), ScheduleDue::listText(list->entries()));
    // One line break per entry: 35 in all.
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 35);

    // An overdue row put right leaves the list once it is posted (one its own date decides: a
    // unit's record would still count).
    const auto own = std::find_if(list->entries().begin(), list->entries().end(),
                                  [](const DueEntry &e) { return e.check.unit.isEmpty(); });
    // An entry its own date decided is picked, since a unit's record would keep the row listed
    // after the edit.
    ASSERT_NE(own, list->entries().end());
    ASSERT_EQ(own->check.state, DueState::Overdue);
    s.gotoBookmark(own->row);
    const int month = int(s.fieldByName(u"schedule_month").asInteger());
    ASSERT_GE(month, 1);
    s.edit();
    // The last date is set one check period before the first of the row's month in 2027, so it
    // falls due in its scheduled month: with a 12-month period, the last date lands in the same
    // month a year earlier.
    s.fieldByName(u"verification_last_date")
        .setAsDate(QDate(2027, month, 1).addMonths(-int(s.fieldByName(u"CheckPeriod").asInteger())));
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("В порядке"));
    s.post();
    QCoreApplication::processEvents();
    // After the post and the events, the list has one entry fewer.
    EXPECT_EQ(list->list->topLevelItemCount(), 34);

    // The command brings the open window forward instead of opening another.
    w.acViewDueList->trigger();
    // The second trigger reuses the open list: the window still has one TdlgDueList child.
    EXPECT_EQ(w.findChildren<TdlgDueList *>().size(), 1);
}

// The list goes where it does not hide the row it moved the grid to.
TEST_F(DueDates, TheCheckListStepsAsideFromTheRowItWentTo)
{
    // The window is shown so that geometry is real; before each jump the list is moved over the
    // grid's top left so that it has to step aside.
    TfmMain &w = openDemo();
    w.show();
    w.acViewDueList->trigger();
    TdlgDueList *list = w.dlgDueList();
    ASSERT_TRUE(list);
    QCoreApplication::processEvents();
    // Entries 0, 5 and 21 are tried; SCOPED_TRACE names the one that fails.
    for (const int entry : {0, 5, 21}) {
        SCOPED_TRACE(entry);
        list->move(w.geometry().topLeft()); // right over the grid
        QCoreApplication::processEvents();
        ASSERT_TRUE(list->goToEntry(entry));
        QCoreApplication::processEvents();
        const QRect cell = w.dbgData->visualRect(w.dbgData->currentIndex());
        ASSERT_TRUE(w.dbgData->viewport()->rect().contains(cell.center())) << "the row is scrolled into the grid";
        // The row's strip in global coordinates: the viewport's whole width at the current cell's
        // top and height.
        const QRect row(w.dbgData->viewport()->mapToGlobal(QPoint(0, cell.top())),
                        QSize(w.dbgData->viewport()->width(), cell.height()));
        // The list's frame, title bar included, must not cover that strip.
        EXPECT_FALSE(list->frameGeometry().intersects(row));
        EXPECT_GE(list->height(), 150) << "the list stays usable";
    }
    list->close();
}

TEST_F(DueDates, NextYearIsWrittenIntoAnEmptyFolderAndOfferedToOpen)
{
    TfmMain &w = openDemo();
    const QString loaded = w.document().folder();
    TestFolder target;
    const QString next = target.filePath(QStringLiteral("2028"));
    QDir().mkpath(next);
    // The loaded folder's file list is kept to prove at the end that nothing was written there.
    QDir before(loaded);
    const QStringList files = before.entryList(QDir::Files);

    // The loaded folder and a folder with files are refused with a word.
    for (const QString &refused : {loaded, target.path()}) {
        // target.path() holds the 2028 subfolder, so it is not empty; each refusal takes one
        // folder answer and one warning answered Ok, and neither opens a report window.
        desktop.expectFolder(refused);
        desktop.expectMessage(MessageButton::Ok);
        w.acFileNextYear->trigger();
        EXPECT_EQ(desktop.messages().back().icon, MessageIcon::Warning);
    }
    EXPECT_TRUE(w.findChildren<report::CopyableList *>().isEmpty());

    // An empty folder is accepted; answering No to the offer to open it keeps the loaded folder
    // and its year in the status bar.
    desktop.expectFolder(next);
    desktop.expectMessage(MessageButton::No);
    w.acFileNextYear->trigger();
    EXPECT_EQ(desktop.folderDialogs().back().first, QStringLiteral("Пустая папка для графика на 2028 год"));
    EXPECT_TRUE(desktop.messages().back().text.startsWith(QStringLiteral("График на 2028 год записан в папку")));
    auto *report = w.findChild<report::CopyableList *>(QStringLiteral("dlgNextYearReport"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->isVisible());
    EXPECT_TRUE(report->memo->toPlainText().startsWith(QStringLiteral("График на 2028 год по графику на 2027 год")));
    EXPECT_TRUE(QFileInfo::exists(next + QStringLiteral("/schedule.txt")));
    EXPECT_EQ(w.document().folder(), loaded) << "the loaded folder stays loaded";
    EXPECT_EQ(w.statusText(0), QStringLiteral("2027"));
    EXPECT_EQ(QDir(loaded).entryList(QDir::Files), files) << "and nothing was written there";

    // Answering yes opens the new folder.
    TestFolder again;
    // A second empty folder answered Yes becomes the loaded folder, and the status bar switches to
    // 2028.
    desktop.expectFolder(again.path());
    desktop.expectMessage(MessageButton::Yes);
    w.acFileNextYear->trigger();
    EXPECT_EQ(QDir::cleanPath(w.document().folder()), QDir::cleanPath(again.path()));
    EXPECT_EQ(w.statusText(0), QStringLiteral("2028"));
    desktop.verifyDone();
}

} // namespace
} // namespace tabulon::test
