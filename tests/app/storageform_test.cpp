// The record grid window through a small derived window over a test table: the records commands
// and their enabling, find, title sorting, the delete confirmation, and the layout kept in a
// settings file between two windows of one class.
#include "app/storageform.h"
#include "data/registry.h"
#include "grid/gridheader.h"
#include "memtable/table.h"
#include "support/scripteddesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtEndian>
#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

using memtable::FieldType;
using memtable::Table;
using memtable::TableState;

void ensureApplication()
{
    // One QApplication serves the whole process and is created on the first call only. argc and
    // argv are static because QApplication keeps references to them for as long as it exists.
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "app_tests";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A window of its own class: the grid over `items`, a bottom panel aligned to the window's
// edge, and a second grid over `notes`.
class TfmTest : public TfmStorage
{
public:
    // The panels and the second grid are built before setDataSet and restoreLayout. Stored values
    // such as Panel1Size and the dbgNotes layout are applied to these children when the layout is
    // restored.
    TfmTest(Desktop &d, Registry &r, Table &items, Table *notes = nullptr)
        : TfmStorage(d, r, nullptr, QStringLiteral("TfmTest"), false)
    {
        auto *lay = static_cast<QVBoxLayout *>(place->layout());
        Panel1 = new QWidget(place);
        Panel1->setObjectName("Panel1");
        // 696 by 41 is the panel's design size. A stored record shorter than the panel's two
        // numbers keeps the height 41.
        Panel1->resize(696, 41);
        // An edge-aligned panel has its size stored as Panel1Size. The panel filling the window is
        // not stored.
        setEdgeAligned(Panel1, Qt::BottomEdge);
        Fixed = new QWidget(Panel1);
        Fixed->setObjectName("Fixed");
        Fixed->setMinimumSize(30, 20);
        lay->addWidget(Panel1);
        if (notes) {
            dbgNotes = new grid::DataGrid(place);
            dbgNotes->setObjectName("dbgNotes");
            dbgNotes->setTable(notes);
            lay->addWidget(dbgNotes);
        }
        setDataSet(&items);
        // Hooks the table's before-delete callback to the window's handler.
        items.beforeDelete = [this](Table &t) { DataSetBeforeDelete(t); };
        restoreLayout();
    }
    QWidget *Panel1;
    QWidget *Fixed;
    grid::DataGrid *dbgNotes = nullptr;
};

// Packs each int as 4 little-endian bytes, in the stored binary form of Size and Panel1Size. For
// example, {50, 60, 550, 460} gives 16 bytes.
QByteArray le32(std::initializer_list<int> v)
{
    QByteArray out;
    for (int x : v) {
        char b[4];
        qToLittleEndian<qint32>(x, b);
        out.append(b, 4);
    }
    return out;
}

struct Storage : ::testing::Test
{
    Storage() { ensureApplication(); }
    // Members are initialised in declaration order: the temporary dir, then the ini path inside
    // it, then the registry over that file. Each test starts with an empty settings file.
    QTemporaryDir dir;
    QString ini = dir.filePath("settings.ini");
    Registry registry{ini};
    ScriptedDesktop desktop;
    Table items{"items"};
    Table notes{"notes"};

    void SetUp() override
    {
        // Three items are added: Манометр with count 3, Термометр with 2 and Барометр with 1. The
        // first is made current, and notes stays empty.
        items.addField("name", FieldType::String, 30).setDisplayLabel("Прибор|Наименование");
        items.addField("count", FieldType::Word).setDisplayLabel("К-во");
        items.open();
        const QStringList names{"Манометр", "Термометр", "Барометр"};
        for (int i = 0; i < names.size(); ++i)
            add(names[i], 3 - i);
        items.first();
        notes.addField("text", FieldType::String, 20);
        notes.open();
    }
    void add(const QString &name, int count)
    {
        items.insert();
        items.fieldByName(u"name").setAsString(name);
        items.fieldByName(u"count").setAsInteger(count);
        items.post();
    }
    QStringList names()
    {
        QStringList out;
        for (int i = 0; i < items.recordCount(); ++i)
            out << items.valueAt(i, items.fieldByName(u"name")).toString();
        return out;
    }
    // Each call builds a new window, which reads the stored layout from the registry.
    std::unique_ptr<TfmTest> window() { return std::make_unique<TfmTest>(desktop, registry, items, &notes); }
    static void closeWindow(TfmStorage &w)
    {
        // Events are processed after close so that those queued by closing are delivered before
        // the test reads the registry.
        w.close();
        QCoreApplication::processEvents();
    }
};

TEST_F(Storage, DesignAndFirstStartWithoutAKey)
{
    auto w = window();
    EXPECT_EQ(w->geometry(), TfmStorage::designBounds());
    EXPECT_EQ(w->TBToolbar1->windowTitle(), "Записи");
    EXPECT_TRUE(w->dbgData->filterRowVisible());
    // Settings are written only when the window closes.
    EXPECT_FALSE(registry.keyExists(Registry::formsKey("TfmTest"))) << "nothing is written before closing";
    QStringList captions, tips, keys;
    for (QAction *a : w->alWindow()) {
        captions << a->text();
        tips << a->toolTip();
        keys << a->shortcut().toString();
    }
    EXPECT_EQ(captions, QStringList({"&Первая", "П&редыдущая", "С&ледующая", "Пос&ледняя", "&Добавить", "&Удалить",
                                     "&Изменить", "Со&хранить", "&Отменить", "О&бновить", "&Поиск", "Печать"}));
    EXPECT_EQ(tips, QStringList({"Первая", "Предыдущая", "Следующая", "Последняя", "Добавить (F3)", "Удалить (F8)",
                                 "Изменить (F4)", "Сохранить (F2)", "Отменить (Esc)", "Обновить", "Поиск (F7)", "Печать"}));
    EXPECT_EQ(keys, QStringList({"", "", "", "", "F3", "F8", "F4", "F2", "Esc", "", "F7", ""}));
    for (QAction *a : w->alWindow())
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
    QStringList bar;
    // Separators show as "|". The toolbar leaves out Печать and places Изменить before Удалить,
    // unlike the action list.
    for (QAction *a : w->TBToolbar1->actions())
        bar << (a->isSeparator() ? "|" : a->text().remove(u'&'));
    EXPECT_EQ(bar.join(' '), "Первая Предыдущая Следующая Последняя | Добавить Изменить Удалить | Сохранить "
                             "Отменить Обновить | Поиск");
}

TEST_F(Storage, CommandsAreEnabledByTheTableState)
{
    auto w = window();
    w->updateActions();
    // The table is at row 0 of three, so First and Prior are off and Next is on.
    EXPECT_FALSE(w->acDataSetFirst->isEnabled()) << "at the first row";
    EXPECT_FALSE(w->acDataSetPrior->isEnabled());
    EXPECT_TRUE(w->acDataSetNext->isEnabled());
    EXPECT_TRUE(w->acDataSetEdit->isEnabled());
    EXPECT_FALSE(w->acDataSetPost->isEnabled());
    EXPECT_TRUE(w->acDataSetFind->isChecked());
    // Print is enabled only once a report dataset is set.
    EXPECT_FALSE(w->acPrint->isEnabled()) << "Data has no dataset";
    w->acDataSetLast->trigger();
    EXPECT_EQ(items.position(), 2);
    EXPECT_FALSE(w->acDataSetNext->isEnabled());
    EXPECT_TRUE(w->acDataSetFirst->isEnabled());
    w->acDataSetEdit->trigger();
    EXPECT_EQ(items.state(), TableState::Edit);
    EXPECT_TRUE(w->acDataSetPost->isEnabled());
    EXPECT_FALSE(w->acDataSetEdit->isEnabled());
    w->acDataSetCancel->trigger();
    EXPECT_EQ(items.state(), TableState::Browse);
    w->setReportDataSet(&items);
    w->updateActions();
    EXPECT_TRUE(w->acPrint->isEnabled());
    // Read-only turns off insert, delete and refresh, while navigation stays available.
    items.setReadOnly(true);
    w->updateActions();
    EXPECT_FALSE(w->acDataSetInsert->isEnabled());
    EXPECT_FALSE(w->acDataSetDelete->isEnabled());
    EXPECT_FALSE(w->acDataSetRefresh->isEnabled());
    EXPECT_TRUE(w->acDataSetNext->isEnabled() || w->acDataSetPrior->isEnabled());
    // With the table closed, every command of the window is disabled.
    items.close();
    w->updateActions();
    for (QAction *a : w->alWindow())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(Storage, CommandsActOnTheFocusedGrid)
{
    auto w = window();
    w->show();
    QApplication::setActiveWindow(w.get());
    // Insert goes to the table of the focused grid, so it starts an insert in notes and leaves
    // items browsing.
    w->dbgNotes->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->activeGrid(), w->dbgNotes);
    w->acDataSetInsert->trigger();
    EXPECT_EQ(notes.state(), TableState::Insert);
    EXPECT_EQ(items.state(), TableState::Browse);
    w->acDataSetCancel->trigger();
    w->dbgData->setFocus();
    QCoreApplication::processEvents();
    w->acDataSetInsert->trigger();
    EXPECT_EQ(items.state(), TableState::Insert);
}

TEST_F(Storage, FindTogglesTheFilterRowAndTheFilterKeepingItsValues)
{
    auto w = window();
    items.setFiltered(true);
    // The filter ">1" keeps counts 3 and 2, leaving Манометр and Термометр.
    w->dbgData->setColumnFilter(w->dbgData->columnIndex("count"), ">1");
    EXPECT_EQ(names(), QStringList({"Манометр", "Термометр"}));
    // Turning Find off hides the filter row and switches filtering off but keeps the editor text.
    // Turning it on again applies ">1" again.
    w->acDataSetFind->trigger();
    EXPECT_FALSE(w->dbgData->filterRowVisible());
    EXPECT_FALSE(items.filtered());
    EXPECT_FALSE(w->acDataSetFind->isChecked());
    EXPECT_EQ(names().size(), 3);
    EXPECT_EQ(w->dbgData->gridHeader()->filterEditorText(w->dbgData->columnIndex("count")), ">1");
    w->acDataSetFind->trigger();
    EXPECT_TRUE(items.filtered());
    EXPECT_TRUE(w->acDataSetFind->isChecked());
    EXPECT_EQ(names(), QStringList({"Манометр", "Термометр"}));
}

TEST_F(Storage, TitleClicksSortThroughTheHandler)
{
    auto w = window();
    // Three clicks on one title sort ascending, then descending, then return to the insertion
    // order.
    w->dbgData->clickTitle(w->dbgData->columnIndex("name"));
    EXPECT_EQ(names(), QStringList({"Барометр", "Манометр", "Термометр"}));
    w->dbgData->clickTitle(w->dbgData->columnIndex("name"));
    EXPECT_EQ(names(), QStringList({"Термометр", "Манометр", "Барометр"}));
    w->dbgData->clickTitle(w->dbgData->columnIndex("name"));
    EXPECT_EQ(names(), QStringList({"Манометр", "Термометр", "Барометр"}));
}

TEST_F(Storage, DeleteAsksAndNoKeepsTheRecord)
{
    auto w = window();
    items.setPosition(1);
    // With answer No, the three records and Browse state remain and no error follows.
    desktop.expectMessage(MessageButton::No);
    w->acDataSetDelete->trigger();
    ASSERT_EQ(desktop.messages().size(), 1u);
    const Message &m = desktop.messages()[0];
    EXPECT_EQ(m.text, "Хотите удалить запись?");
    EXPECT_EQ(m.caption, "Внимание");
    EXPECT_EQ(m.buttons, MessageButton::Yes | MessageButton::No);
    EXPECT_EQ(m.defaultButton, MessageButton::No);
    EXPECT_EQ(m.icon, MessageIcon::Question);
    EXPECT_EQ(names().size(), 3) << "a silent abort: no error shown";
    EXPECT_EQ(items.state(), TableState::Browse);
    // Yes deletes the current row 1, Термометр.
    desktop.expectMessage(MessageButton::Yes);
    w->acDataSetDelete->trigger();
    EXPECT_EQ(names(), QStringList({"Манометр", "Барометр"}));
    // A row still being inserted is cancelled without a question, so the message count stays 2.
    w->acDataSetInsert->trigger();
    w->acDataSetDelete->trigger();
    EXPECT_EQ(items.state(), TableState::Browse) << "an insert is cancelled without the question";
    EXPECT_EQ(desktop.messages().size(), 2u);
    // Every queued answer has been used.
    desktop.verifyDone();
}

TEST_F(Storage, LayoutSurvivesARestart)
{
    {
        auto w = window();
        // Size is stored as left, top, right, bottom: 50, 60 with width 500 and height 400 gives
        // 550, 460.
        w->setGeometry(50, 60, 500, 400);
        w->dbgData->gridHeader()->resizeSection(0, 222);
        w->dbgData->clickTitle(1);
        w->Panel1->resize(300, 55);
        w->addToolBar(Qt::LeftToolBarArea, w->TBToolbar1);
        closeWindow(*w);
    }
    const QString key = Registry::formsKey("TfmTest");
    // "0" is the normal window state.
    EXPECT_EQ(registry.readString(key, "State"), "0");
    EXPECT_EQ(*registry.readBinary(key, "Size", 16), le32({50, 60, 550, 460}));
    EXPECT_EQ(*registry.readBinary(key, "Panel1Size", 8), le32({300, 55}));
    EXPECT_FALSE(registry.valueExists(key, "placeSize")) << "the panel filling the window is not edge-aligned";
    // Each grid's layout sits under a subkey made of the form name and the grid name.
    EXPECT_TRUE(registry.valueExists(key + "/TfmTestdbgData", "Layout"));
    EXPECT_TRUE(registry.valueExists(key + "/TfmTestdbgNotes", "Layout"));

    auto w = window();
    EXPECT_EQ(w->geometry(), QRect(50, 60, 500, 400));
    EXPECT_EQ(w->dbgData->gridHeader()->sectionSize(0), 222);
    // One click on the title of column 1 is stored and comes back as the Down marker.
    EXPECT_EQ(w->dbgData->columns()[1].sortMarker, grid::SortMarker::Down);
    EXPECT_EQ(w->Panel1->size(), QSize(300, 55));
    EXPECT_EQ(w->toolBarArea(w->TBToolbar1), Qt::LeftToolBarArea);
}

TEST_F(Storage, MaximisedAndMinimisedStates)
{
    const QString key = Registry::formsKey("TfmTest");
    // A stored {10, 20, 410, 320} means right and bottom, so the window opens at 10, 20 with size
    // 400 by 300.
    registry.writeBinary(key, "Size", le32({10, 20, 410, 320}));
    {
        auto w = window();
        EXPECT_EQ(w->geometry(), QRect(10, 20, 400, 300));
        w->setWindowState(Qt::WindowMaximized);
        closeWindow(*w);
    }
    // Maximised is stored as "2", and Size keeps the last normal bounds.
    EXPECT_EQ(registry.readString(key, "State"), "2");
    EXPECT_EQ(*registry.readBinary(key, "Size", 16), le32({10, 20, 410, 320})) << "Size keeps its last value";
    {
        auto w = window();
        EXPECT_TRUE(w->windowState().testFlag(Qt::WindowMaximized));
        // A window restored as maximised gets the design bounds as its normal geometry.
        EXPECT_EQ(w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry(), TfmStorage::designBounds())
            << "restoring takes the design bounds";
        w->setWindowState(Qt::WindowMinimized);
        closeWindow(*w);
    }
    // Minimised is stored as "1" and is restored as minimised.
    EXPECT_EQ(registry.readString(key, "State"), "1");
    auto w = window();
    EXPECT_TRUE(w->windowState().testFlag(Qt::WindowMinimized));
}

TEST_F(Storage, StoredValuesOfTheWrongTypeOrLength)
{
    const QString key = Registry::formsKey("TfmTest");
    struct Case
    {
        const char *name;
        QVariant value;
        bool error;
    };
    // A byte array for State, a string for Size or Panel1Size, and 5 or 3 ints where 4 or 2 belong
    // make the constructor throw RegistryError. A State string that is not a known number gives
    // the design state and bounds.
    const Case cases[] = {
        {"State", QByteArray("2"), true},
        {"Size", QString("10,20,30,40"), true},
        {"Size", le32({1, 2, 3, 4, 5}), true},
        {"Panel1Size", le32({1, 2, 3}), true},
        {"Panel1Size", QString("x"), true},
        {"State", QString("abc"), false},
        {"State", QString("7"), false},
    };
    for (const Case &c : cases) {
        // The Forms group is cleared so that each case sees only its own value.
        registry.settings().remove("Forms");
        registry.settings().setValue(key + "/" + c.name, c.value);
        if (c.error) {
            try {
                window();
                // Reached only if the constructor accepted the bad value.
                ADD_FAILURE() << c.name << " accepted";
            } catch (const RegistryError &e) {
                EXPECT_EQ(e.text(), QStringLiteral("Invalid data type for '%1'").arg(c.name));
            }
        } else {
            auto w = window();
            EXPECT_EQ(w->windowState(), Qt::WindowNoState) << c.name << " gives the design state";
            EXPECT_EQ(w->geometry(), TfmStorage::designBounds());
        }
    }
}

TEST_F(Storage, ShortRecordsFillTheirLeadingPart)
{
    const QString key = Registry::formsKey("TfmTest");
    // A short record fills its leading fields. Size {5, 6} sets left and top, while right and
    // bottom keep the design values, so the width is d.right() + 1 - 5.
    registry.writeBinary(key, "Size", le32({5, 6}));
    // Panel1Size {250} sets the width only, and the height stays the design 41.
    registry.writeBinary(key, "Panel1Size", le32({250}));
    auto w = window();
    const QRect d = TfmStorage::designBounds();
    EXPECT_EQ(w->geometry(), QRect(5, 6, d.right() + 1 - 5, d.bottom() + 1 - 6));
    EXPECT_EQ(w->Panel1->width(), 250);
    EXPECT_EQ(w->Panel1->height(), 41);
}

TEST_F(Storage, ControlsGetTenPixelMinimumsUnlessTheyHaveTheirOwn)
{
    auto w = window();
    // Controls with no minimum of their own get 10 by 10, while Fixed keeps its own 30 by 20.
    EXPECT_EQ(w->Panel1->minimumSize(), QSize(10, 10));
    EXPECT_EQ(w->Fixed->minimumSize(), QSize(30, 20));
    EXPECT_EQ(w->dbgData->minimumHeight(), 10);
    std::vector<QString> order;
    // windowedControls lists a container before its children and leaves out scroll-area viewports.
    for (QWidget *c : w->windowedControls())
        order.push_back(c->objectName());
    const auto at = [&](const char *n) { return std::find(order.begin(), order.end(), QString(n)) - order.begin(); };
    EXPECT_LT(at("place"), at("dbgData"));
    EXPECT_LT(at("Panel1"), at("Fixed")) << "a container comes before its controls";
    EXPECT_EQ(std::count(order.begin(), order.end(), QString("qt_scrollarea_viewport")), 0);
}

TEST_F(Storage, CloseActionNoneKeepsTheWindowAndSavesNothing)
{
    struct Refusing : TfmTest
    {
        using TfmTest::TfmTest;
        // Setting None refuses the close, so close() returns false, the window stays visible and
        // no settings key is written.
        void FormClose(CloseAction &a) override { a = CloseAction::None; }
    };
    Refusing w(desktop, registry, items);
    w.show();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(registry.keyExists(Registry::formsKey("TfmTest")));
}

// The whole window over 100 000 rows, driven by keys and clicks.
TEST_F(Storage, AHundredThousandRowsByKeysAndClicks)
{
    items.close();
    items.open();
    // Controls are disabled around the bulk load of 100 000 rows. Row i gets the name number 99999
    // - i, zero-padded to 5 digits, and count i % 7.
    items.disableControls();
    for (int i = 0; i < 100000; ++i)
        add(QStringLiteral("Прибор %1").arg(99999 - i, 5, 10, QLatin1Char('0')), i % 7);
    items.enableControls();
    items.first();
    items.setFiltered(true);
    auto w = window();
    w->show();
    grid::DataGrid *g = w->dbgData;
    grid::GridHeader *h = g->gridHeader();
    EXPECT_EQ(g->gridModel()->rowCount(), 100000);
    // Sort by count, then by name.
    for (int c : {1, 0}) {
        const QRect r = h->metrics().titleRect(h->sectionViewportPosition(c), h->sectionSize(c), true);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, r.center());
    }
    EXPECT_EQ(items.sortFields(), QStringList({"count", "name"}));
    EXPECT_EQ(g->gridModel()->displayText(0, 0), "Прибор 00004");
    // Filter on the count.
    auto *countFilter = qobject_cast<QLineEdit *>(h->filterEditor(1));
    ASSERT_TRUE(countFilter);
    countFilter->setText("6");
    QTest::keyClick(countFilter, Qt::Key_Return);
    // Count 6 comes from i = 6, 13, … up to 99994, which makes 14285 rows.
    EXPECT_EQ(items.recordCount(), 14285);
    // Edit a count so the row leaves the filter when it is posted.
    g->setCurrentIndex(g->gridModel()->index(0, 1));
    // F2 on the grid opens the in-cell line editor for the current cell.
    QTest::keyClick(g, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(g->indexWidget(g->currentIndex()));
    ASSERT_TRUE(editor);
    editor->setText("5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // After Return and Down the table is back in Browse, and the row changed to count 5 has left
    // the filter, so 14284 remain.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(items.state(), TableState::Browse);
    EXPECT_EQ(items.recordCount(), 14284);
    // Insert, then delete with the confirmation.
    QTest::keyClick(g, Qt::Key_Insert);
    EXPECT_EQ(items.state(), TableState::Insert);
    // Escape cancels the insert, so the confirmed Ctrl+Delete removes an existing row. That leaves
    // 14283 shown and 99999 in total.
    QTest::keyClick(g, Qt::Key_Escape);
    desktop.expectMessage(MessageButton::Yes);
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(items.recordCount(), 14283);
    EXPECT_EQ(items.totalRowCount(), 99999);
    closeWindow(*w);
    auto again = window();
    // The reopened window restores the sort: column 1 keeps its Down marker, and column 0 is the
    // second sort key.
    EXPECT_EQ(again->dbgData->columns()[1].sortMarker, grid::SortMarker::Down);
    EXPECT_EQ(again->dbgData->columns()[0].sortIndex, 2);
    desktop.verifyDone();
}

} // namespace
} // namespace tabulon::test
