// Due dates as of today in the main window: the grid's marks on a generated folder against a
// model worked out from its files, the tooltip naming both states, and «Проверка графика»: the
// choice of list, the days ahead kept in the settings, sorting by a title, copying and printing.
#include "appfixture.h"

#include "app/duelistdlg.h"
#include "app/duemarks.h"
#include "grid/gridmodel.h"
#include "memtable/rowstore.h"
#include "report/report.h"
#include "schedule/duelist.h"
#include "support/duemodel.h"

#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <set>

namespace tabulon::test {
namespace {

struct DueToday : AppTest
{
    // The day is set before the window opens, and the window told when it changes later.
    void setDay(const QDate &day)
    {
        clock.day = day;
        if (main)
            main->dueWindow().setMachine(clock);
    }
    QString keyOf(memtable::RowId row)
    {
        Table &s = schedule();
        QStringList values;
        for (const char *name : {"client_branch_id", "instrument_id", "schedule_month", "maintenance_type_id",
                                 "si_category_id", "service_id", "service_place_id"})
            values << s.valueOf(row, s.fieldByName(QString::fromLatin1(name))).toString();
        return modelKey(values);
    }
    // The rows of the grid whose mark has the colour of state.
    std::multiset<QString> markedRows(DueNear state)
    {
        grid::GridModel *model = window().dbgData->gridModel();
        std::multiset<QString> out;
        for (int r = 0; r < model->rowCount(); ++r) {
            const auto mark = model->rowMark(r);
            if (mark && mark->background == dueNearColor(state))
                out.insert(keyOf(schedule().rowIdAt(model->tablePosition(r))));
        }
        return out;
    }
    static std::multiset<QString> keys(const std::vector<ModelDueRow> &model, bool expired)
    {
        std::multiset<QString> out;
        for (const ModelDueRow &r : model)
            if (r.expired == expired)
                out.insert(r.key);
        return out;
    }
    std::multiset<QString> listed(const TdlgDueList &list)
    {
        std::multiset<QString> out;
        for (const DueEntry &e : list.entries())
            out.insert(keyOf(e.row));
        return out;
    }
};

// The colour and icon: today's state where one applies, else the schedule year's; none for a
// row in order with nothing due soon.
TEST(DueMarks, TodaysStateComesFirstAndTheTooltipNamesBoth)
{
    ensureWidgetApplication(); // the icons are pixmaps
    const QDate today(2027, 1, 15);
    const struct
    {
        const char *what;
        QDate last;
        int month;
        QColor colour; // invalid: no mark
        int tipLines;
    } cases[] = {
        {"in order, due later", QDate(2026, 3, 1), 3, QColor(), 0},
        {"in order, due soon", QDate(2026, 1, 20), 1, dueNearColor(DueNear::Soon), 1},
        {"another month, due soon", QDate(2026, 1, 20), 4, dueNearColor(DueNear::Soon), 2},
        {"another month, due later", QDate(2026, 5, 1), 4, dueStateColor(DueState::OtherMonth), 1},
        {"overdue and passed", QDate(2025, 10, 1), 1, dueNearColor(DueNear::Expired), 2},
        {"in order but passed", QDate(2026, 1, 10), 1, dueNearColor(DueNear::Expired), 1},
        {"no last date", QDate(), 1, dueStateColor(DueState::NoData), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DueCheck check = checkDue(c.last, 12, 2027, c.month);
        const auto mark = dueMark(check, checkDueNear(check.due, today, 30));
        ASSERT_EQ(mark.has_value(), c.colour.isValid());
        if (!mark)
            continue;
        EXPECT_EQ(mark->background, c.colour);
        EXPECT_FALSE(mark->icon.isNull());
        EXPECT_EQ(mark->toolTip.split(u'\n').size(), c.tipLines) << mark->toolTip.toStdString();
    }
}

TEST_F(DueToday, TheGridMarksTheModelsRowsOfAGeneratedFolder)
{
    QString problem;
    if (!generateFolder(dataDir.path(), 3000, &problem))
        GTEST_SKIP() << problem.toStdString();
    setDay(QDate(2026, 3, 1));
    TfmMain &w = openFolder(dataDir.path());
    ASSERT_EQ(schedule().recordCount(), 3000);
    const std::vector<ModelDueRow> model = modelDueRows(dataDir.path(), clock.day, 30);
    ASSERT_GT(keys(model, false).size(), 50u);
    ASSERT_GT(keys(model, true).size(), 50u);
    EXPECT_EQ(markedRows(DueNear::Soon), keys(model, false));
    EXPECT_EQ(markedRows(DueNear::Expired), keys(model, true));

    // The list shows the same rows in each of its modes.
    w.acViewDueList->trigger();
    TdlgDueList *list = w.dlgDueList();
    ASSERT_TRUE(list);
    QTest::mouseClick(list->rbSoon, Qt::LeftButton);
    EXPECT_EQ(listed(*list), keys(model, false));
    QTest::mouseClick(list->rbExpired, Qt::LeftButton);
    EXPECT_EQ(listed(*list), keys(model, true));

    // A week on: the marks and the list follow the day.
    setDay(QDate(2026, 3, 8));
    QCoreApplication::processEvents();
    const std::vector<ModelDueRow> later = modelDueRows(dataDir.path(), clock.day, 30);
    EXPECT_EQ(markedRows(DueNear::Expired), keys(later, true));
    EXPECT_EQ(listed(*list), keys(later, true));
}

TEST_F(DueToday, TheTooltipSaysWhenAndNamesTheScheduleYearStateToo)
{
    setDay(QDate(2027, 1, 10));
    TfmMain &w = openDemo();
    grid::GridModel *model = w.dbgData->gridModel();
    Table &s = schedule();
    const int instrument = w.dbgData->columnIndex(QStringLiteral("InstrumentName"));
    bool sawBoth = false, sawSoon = false, sawExpired = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        s.setPosition(model->tablePosition(r));
        const QDate due = s.fieldByName(u"DueDate").asDate();
        if (!due.isValid())
            continue;
        const int days = int(clock.day.daysTo(due));
        const QString state = s.fieldByName(u"DueState").asString();
        const QStringList tip = model->index(r, instrument).data(Qt::ToolTipRole).toString().split(u'\n');
        const QString date = due.toString(QStringLiteral("dd.MM.yyyy"));
        if (days < 0) {
            EXPECT_EQ(tip.value(0), QStringLiteral("Срок истёк %1, %2 дн. назад").arg(date).arg(-days));
            sawExpired = true;
        } else if (days <= 30) {
            EXPECT_EQ(tip.value(0), days == 0 ? QStringLiteral("Скоро срок: срок %1, сегодня").arg(date)
                                              : QStringLiteral("Скоро срок: срок %1, через %2 дн.").arg(date).arg(days));
            sawSoon = true;
        } else {
            continue;
        }
        EXPECT_FALSE(model->index(r, instrument).data(Qt::DecorationRole).value<QIcon>().isNull());
        if (state == QStringLiteral("В порядке")) {
            EXPECT_EQ(tip.size(), 1);
        } else {
            EXPECT_TRUE(tip.value(1).startsWith(state + QStringLiteral(": срок поверки "))) << tip.join(u'|').toStdString();
            sawBoth = true;
        }
    }
    EXPECT_TRUE(sawBoth && sawSoon && sawExpired) << "the demo folder on 10.01.2027 has rows of each";
}

TEST_F(DueToday, TheCheckListsChoiceDaysSortingCopyAndPrint)
{
    setDay(QDate(2027, 1, 10));
    // The model below reads each row's own last date: the demo's unit records, which move a row's
    // due date to its worst unit's (tests/schedule/units_test.cpp), stay out of this folder.
    const QString demo = copyDemo(dataDir.path());
    ASSERT_TRUE(QFile::remove(QDir(demo).filePath(QStringLiteral("verifications.txt"))));
    TfmMain &w = openFolder(demo);
    const QString folder = w.document().folder();
    w.acViewDueList->trigger();
    TdlgDueList *list = w.dlgDueList();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->rbNotInOrder->isChecked()) << "as it always opened";
    EXPECT_EQ(list->list->topLevelItemCount(), 22);
    EXPECT_EQ(list->rbSoon->text(), QStringLiteral("Срок в ближайшие 30 дн."));
    EXPECT_EQ(list->seDays->value(), 30);

    // The choice of list.
    const struct
    {
        QRadioButton *button;
        DueListKind kind;
        int rows;
        const char *lastTitle;
        const char *firstState;
    } modes[] = {
        {list->rbSoon, DueListKind::Soon, 32, "По графику", "Скоро срок"},
        {list->rbExpired, DueListKind::Expired, 24, "По графику", "Срок истёк"},
        {list->rbNotInOrder, DueListKind::NotInOrder, 22, "Причина", "Просрочено"},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.firstState);
        QTest::mouseClick(m.button, Qt::LeftButton);
        EXPECT_EQ(list->kind(), m.kind);
        ASSERT_EQ(list->list->topLevelItemCount(), m.rows);
        EXPECT_EQ(list->list->headerItem()->text(7), QString::fromUtf8(m.lastTitle));
        EXPECT_EQ(list->list->topLevelItem(0)->text(0), QString::fromUtf8(m.firstState));
    }

    // A title sorts by its column: the due date as a date, rows without one last; again, the other way.
    const auto datesShown = [&] {
        std::vector<qint64> out;
        for (int i = 0; i < list->list->topLevelItemCount(); ++i) {
            const QDate d = QDate::fromString(list->list->topLevelItem(i)->text(5), QStringLiteral("dd.MM.yyyy"));
            out.push_back(d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::max());
        }
        return out;
    };
    QHeaderView *header = list->list->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2));
    std::vector<qint64> dates = datesShown();
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    EXPECT_NE(dates.front(), dates.back());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2));
    dates = datesShown();
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));
    // A double click still goes to the row the item shows.
    QTreeWidgetItem *item = list->list->topLevelItem(3);
    list->list->scrollToItem(item);
    const QPoint at = list->list->visualItemRect(item).center();
    QTest::mouseClick(list->list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(schedule().fieldByName(u"DueDate").asDate().toString(QStringLiteral("dd.MM.yyyy")), item->text(5));

    // The days ahead: typed, kept, shown in the choice, in the list and in the grid's marks.
    QTest::mouseClick(list->rbSoon, Qt::LeftButton);
    list->seDays->selectAll();
    QTest::keyClicks(list->seDays, QStringLiteral("45"));
    EXPECT_EQ(w.dueWindow().days(), 45);
    EXPECT_EQ(registry.readString(QStringLiteral("Forms/TfmMain"), QStringLiteral("DueSoonDays")), QStringLiteral("45"));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rbSoon->text(), QStringLiteral("Срок в ближайшие 45 дн."));
    const std::vector<ModelDueRow> model = modelDueRows(folder, clock.day, 45);
    std::multiset<QString> soon;
    for (const ModelDueRow &r : model)
        if (!r.expired)
            soon.insert(r.key);
    std::multiset<QString> shown;
    for (const DueEntry &e : list->entries())
        shown.insert(keyOf(e.row));
    EXPECT_EQ(shown, soon);

    // «Копировать»: the list as the command line prints it.
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("bCopy")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), list->dueList().text());
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), int(soon.size()));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("Скоро срок\t")));

    // «Печать...»: the shipped report over the same window, in the preview.
    list->reportPlaces = ReportPlaces{QDir(demoFolder()).filePath(QStringLiteral("../reports")), {}, dir.filePath("user")};
    QStringList printed;
    QString title;
    list->preview = [&](report::Report &r) {
        title = r.Title();
        ASSERT_TRUE(r.PrepareReport());
        for (const auto &i : r.prepared().pages.at(0).items)
            printed << i.text;
    };
    QTest::mouseClick(list->findChild<QPushButton *>(QStringLiteral("bPrint")), Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Приборы со сроком поверки в ближайшие 45 дней"));
    EXPECT_EQ(printed.value(0), title);
    EXPECT_TRUE(printed.contains(QStringLiteral("на 10.01.2027; приборы с истёкшим сроком — в начале своего подразделения")));

    // Without the template the user is told where it was looked for.
    list->reportPlaces = ReportPlaces{dir.filePath("none"), dir.filePath("none"), dir.filePath("none")};
    title.clear();
    desktop.expectMessage(MessageButton::Ok);
    EXPECT_FALSE(list->printDueReport());
    EXPECT_TRUE(title.isEmpty());
    EXPECT_TRUE(desktop.messages().back().text.startsWith(
        QStringLiteral("Шаблон отчёта «Приборы со сроком поверки в ближайшие N дней» не найден")));

    // A new start reads the days back.
    closeWindow();
    main.reset();
    EXPECT_EQ(window().dueWindow().days(), 45);
}

} // namespace
} // namespace tabulon::test
