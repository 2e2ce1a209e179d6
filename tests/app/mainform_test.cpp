// The main window: its design at first start, opening the demo folder, editing the schedule
// through the grid, saving, closing with each answer, the recent folders and the grid's keys.
#include "appfixture.h"

#include "app/instrumentsform.h"
#include "app/loadreportdlg.h"
#include "app/vendornumbersdlg.h"
#include "data/commatext.h"
#include "grid/gridmodel.h"
#include "memtable/table.h"

#include <QClipboard>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace tabulon::test {
namespace {

using memtable::TableState;

// Flattens a menu into one list of texts so a whole menu can be compared with a single
// QStringList; separators become "|" and ampersands are kept, so the accelerators are checked too,
// as in "Вы&xод".
QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

// Toolbar counterpart of menuTexts, with the ampersands removed. Where the bar holds a tool button
// with a default action, that action's text is used instead of the placeholder action's, so the
// delete button with its drop-down reads as "Удалить".
QStringList barTexts(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator())
            out << "|";
        else if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); b && b->defaultAction())
            out << b->defaultAction()->text().remove(u'&');
        else
            out << a->text().remove(u'&');
    }
    return out;
}

// Delivers only a synchronous KeyPress, with no release and no event loop. That is enough for
// handlers that act on the press alone.
void sendKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

// What the program does whenever it becomes idle: the commands are enabled anew.
void idle(TfmMain &w) { w.updateMainActions(); }

using MainWindow = AppTest;

// Runs with an empty registry: the default geometry, an empty caption and status, and every
// command that needs a loaded folder disabled. No message is scripted, so closing must not ask
// anything, and verifyDone then checks the scripted desktop.
TEST_F(MainWindow, FirstStartWithoutSettings)
{
    TfmMain &w = window();
    // The placement used when no saved size or position exists; a saved "Size" value replaces it
    // after the first close.
    EXPECT_EQ(w.geometry(), QRect(488, 100, 696, 480));
    EXPECT_EQ(w.windowTitle(), "Графики");
    EXPECT_TRUE(w.place->isHidden());
    EXPECT_EQ(w.statusText(0), "");
    EXPECT_EQ(w.statusText(1), "");
    EXPECT_TRUE(w.mruItems().isEmpty());
    EXPECT_TRUE(w.acFileOpen->isEnabled());
    EXPECT_FALSE(w.acFileSave->isEnabled());
    EXPECT_FALSE(w.acFileSaveAs->isEnabled());
    EXPECT_FALSE(w.acDataSetDeleteAll->isEnabled());
    EXPECT_FALSE(w.acPrint->isEnabled());
    EXPECT_FALSE(w.acDataSetFind->isChecked()) << "no filter row to show as on";
    EXPECT_TRUE(w.document().folder().isEmpty());
    // Settings are written only when the window closes (see ClosingWithEachAnswer), so after
    // construction the key must still be absent.
    EXPECT_FALSE(registry.keyExists(Registry::formsKey("TfmMain"))) << "nothing is written before closing";
    EXPECT_FALSE(w.fmInstruments());
    EXPECT_FALSE(w.dlgVendorNumbers());
    w.show();
    QCoreApplication::processEvents();
    // Only a shown window has laid-out panels, so the height is compared after show() and
    // processEvents().
    EXPECT_GE(w.StatusBar->height(), w.StatusBar->sizeHint().height()) << "the panels' text is not cut";
    // Closing with nothing loaded asks nothing.
    closeWindow();
    desktop.verifyDone();
}

TEST_F(MainWindow, MenusAndToolbars)
{
    TfmMain &w = window();
    QStringList titles;
    for (QAction *a : w.menuBar->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"Файл", "Правка", "Вид", "Помощь"}));
    // The two separators in a row before «Выход» enclose the place where the recent folders go.
    // Here that place is empty; with two folders the list ends "&1 …", "&2 …", "|", "Вы&xод".
    EXPECT_EQ(menuTexts(w.mnFile), QStringList({"Новый график...", "Импорт из таблицы...", "&Открыть", "&Сохранить", "Сохранить как...",
                                                "Свойства графика...", "Создать график на следующий год...", "|",
                                                "Выбор принтера",
                                                "Печать", "|", "|", "Вы&xод"}));
    // In "Вы&xод" index 0 is В, 1 is ы, 2 is &, and 3 is the accelerator letter, which must be the
    // Latin x rather than the Cyrillic х.
    EXPECT_EQ(w.TBItem22->text().at(3), QChar(u'x')) << "a Latin x";
    EXPECT_EQ(menuTexts(w.mnEdit), QStringList({"&Отменить", "&Повторить", "|", "&Вырезать", "&Копировать", "В&ставить", "&Удалить",
                                                "|", "Изменить выделенные...", "Копировать строки\tCtrl+C"}));
    EXPECT_EQ(menuTexts(w.mnToolbars), QStringList({"Файл", "Правка", "Записи"}));
    EXPECT_EQ(menuTexts(w.mnView), QStringList({"Панель инструментов", "Столбцы", "Проверка графика", "Журнал изменений"}));
    EXPECT_EQ(menuTexts(w.mnHelp), QStringList({"Тех.поддержка", "О программе"}));

    EXPECT_EQ(barTexts(w.TBToolbar4), QStringList({"Открыть", "Сохранить", "Печать"}));
    EXPECT_EQ(barTexts(w.TBToolbar2), QStringList({"Вырезать", "Копировать", "Вставить", "Отменить", "Повторить", "Удалить"}));
    // The records bar is joined with spaces into one string, so its order and separators are
    // compared in a single expectation.
    EXPECT_EQ(barTexts(w.TBToolbar1).join(' '), "Первая Предыдущая Следующая Последняя | Добавить Изменить Удалить | "
                                                "Сохранить Отменить Обновить | Поиск");
    // The delete button is a split button. Clicking its body runs the plain delete action, and its
    // arrow opens a menu whose only item is «Удалить все».
    ASSERT_TRUE(w.tbiDelete->menu());
    EXPECT_EQ(w.tbiDelete->defaultAction(), w.acDataSetDelete);
    EXPECT_EQ(w.tbiDelete->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(w.tbiDelete->menu()->actions(), QList<QAction *>({w.acDataSetDeleteAll}));

    // Rows of the top dock: menu bar; Файл then Правка; Записи.
    w.show();
    QCoreApplication::processEvents();
    for (QToolBar *bar : {w.TBToolbar3, w.TBToolbar4, w.TBToolbar2, w.TBToolbar1})
        EXPECT_EQ(w.toolBarArea(bar), Qt::TopToolBarArea);
    // Three rows are checked by y: the menu bar's own toolbar on top, Файл and Правка sharing the
    // next row with Файл on the left, and Записи below them.
    EXPECT_LT(w.TBToolbar3->y(), w.TBToolbar4->y());
    EXPECT_EQ(w.TBToolbar4->y(), w.TBToolbar2->y());
    EXPECT_LT(w.TBToolbar4->x(), w.TBToolbar2->x());
    EXPECT_LT(w.TBToolbar2->y(), w.TBToolbar1->y());

    // The toggles carry a check mark while their toolbar is visible.
    for (QAction *toggle : w.mnToolbars->actions()) {
        EXPECT_TRUE(toggle->isCheckable());
        EXPECT_TRUE(toggle->isChecked()) << toggle->text().toStdString();
    }
    // Index 1 is the «Правка» toggle, following the order {"Файл", "Правка", "Записи"}. It hides
    // TBToolbar2 and unchecks itself, and a second trigger restores both.
    w.mnToolbars->actions()[1]->trigger();
    EXPECT_FALSE(w.TBToolbar2->isVisible());
    EXPECT_FALSE(w.mnToolbars->actions()[1]->isChecked());
    w.mnToolbars->actions()[1]->trigger();
    EXPECT_TRUE(w.TBToolbar2->isVisible());
    w.hide();
}

// Each row pins an action's caption, tooltip, shortcuts and whether it has an icon. The odd
// captions, such as "Удалисть все", are expected exactly as written.
TEST_F(MainWindow, ActionsCaptionsHintsShortcutsImages)
{
    TfmMain &w = window();
    struct Row
    {
        QAction *action;
        const char *caption, *tooltip, *keys;
        bool image;
    };
    const Row rows[] = {
        {w.acEditCut, "&Вырезать", "Cut", "Ctrl+X", true},
        {w.acEditCopy, "&Копировать", "Copy", "Ctrl+C", true},
        {w.acEditPaste, "В&ставить", "Paste", "Ctrl+V", true},
        {w.acEditUndo, "&Отменить", "Undo", "Ctrl+Z", true},
        {w.acEditRedo, "&Повторить", "Повторить", "Ctrl+Y; Ctrl+Shift+Z", true},
        {w.acEditDelete, "&Удалить", "Delete", "Del", true},
        {w.acFileOpen, "&Открыть", "Открыть", "Ctrl+O", true},
        {w.acFileSave, "&Сохранить", "Сохранить", "Ctrl+S", true},
        {w.acFileSaveAs, "Сохранить как...", "Сохранить как...", "", false},
        {w.acFilePrintSetup, "Выбор принтера", "Выбор принтера", "", false},
        {w.acDataSetDeleteAll, "Удалисть все", "Удалисть все", "Ctrl+F8", true},
        {w.acDataSetInsert, "&Добавить", "Добавить (F3)", "F3; Ctrl+F3", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(r.action->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(r.action->toolTip(), QString::fromUtf8(r.tooltip));
        // QKeySequence::listToString joins several shortcuts with "; ", so "F3; Ctrl+F3" means the
        // action has two shortcuts.
        EXPECT_EQ(QKeySequence::listToString(r.action->shortcuts()), QString::fromUtf8(r.keys));
        EXPECT_EQ(!r.action->icon().isNull(), r.image);
        // Status tips stay empty, so hovering an action never puts text into the status bar;
        // AHintNeverCoversTheYearAndTheClient relies on this.
        EXPECT_EQ(r.action->statusTip(), "") << "only the tooltip part of a hint is shown";
    }
}

// Pins the schedule grid's columns in order: field, header (a "|" splits it into a band and a
// sub-title), width, editor, footer, the filter lookup's data field, and visibility.
TEST_F(MainWindow, ScheduleGridColumns)
{
    TfmMain &w = window();
    const auto &c = w.dbgData->columns();
    struct Col
    {
        const char *field, *title;
        int width; // 0: the grid's default
        grid::EditorKind editor;
        grid::FooterKind footer;
        const char *filterKey; // data field of the filter lookup, or ""
        bool shown = true;     // false: hidden until the user shows it
    };
    using E = grid::EditorKind;
    using F = grid::FooterKind;
    const Col expected[] = {
        {"MeasureTypeName", "Вид измерений", 0, E::Auto, F::None, "mt_id"},
        {"ClientBranchName", "Подразделение", 400, E::LookupDropDown, F::None, "client_branch_id"},
        {"InstrumentName", "Прибор|Наименование", 400, E::Ellipsis, F::Count, "instrument_id"},
        {"CustomInstrumentModel", "Прибор|Модель", 0, E::Auto, F::None, ""},
        {"CustomPrecisionClass", "Прибор|Класс точн.", 0, E::Auto, F::None, ""},
        {"CustomLowRange", "Прибор|Нижн. диапазон изм.", 0, E::Auto, F::None, ""},
        {"CustomHighRange", "Прибор|Верх. диапазон изм.", 0, E::Auto, F::None, ""},
        {"schedule_month", "М-ц", 0, E::PickList, F::None, ""},
        {"schedule_year", "Год", 0, E::Spin, F::None, ""},
        {"verification_last_date", "Дата последней поверки", 0, E::Auto, F::None, ""},
        {"DueDate", "Срок поверки", 0, E::Auto, F::None, "", false},
        {"DueState", "Состояние", 0, E::Auto, F::None, "", false},
        {"count_perfect", "К-во|Рабочих", 0, E::Spin, F::Sum, ""},
        {"count_defective", "К-во|Неиспр.", 0, E::Spin, F::Sum, ""},
        {"SICategoryName", "Категория СИ", 0, E::LookupDropDown, F::None, "si_category_id"},
        {"ServicePlaceName", "Оборудование", 0, E::LookupDropDown, F::None, "service_place_id"},
        {"ServiceName", "Вид работ", 0, E::LookupDropDown, F::None, "service_id"},
        {"MaintenanceName", "Сфера ГМК", 0, E::LookupDropDown, F::None, "maintenance_type_id"},
        {"vendor_numbers", "Заводские номера", 0, E::Ellipsis, F::None, ""},
        {"notes", "Примечание", 0, E::Auto, F::None, ""},
    };
    // The size is asserted first so that the loop below never indexes past either array.
    ASSERT_EQ(c.size(), std::size(expected));
    for (size_t i = 0; i < c.size(); ++i) {
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ(c[i].fieldName, expected[i].field);
        EXPECT_EQ(c[i].title, QString::fromUtf8(expected[i].title));
        // A width of 0 in the table means the grid's default width is not pinned, so it is checked
        // only when given.
        if (expected[i].width) {
            EXPECT_EQ(c[i].width, expected[i].width);
        }
        EXPECT_EQ(c[i].editor, expected[i].editor);
        EXPECT_EQ(c[i].footer, expected[i].footer);
        EXPECT_EQ(c[i].filterLookup.dataField, expected[i].filterKey);
        // Every column except the first has a title button.
        EXPECT_EQ(c[i].titleButton, i != 0);
        EXPECT_EQ(c[i].visible, expected[i].shown);
        // The columns hidden at start (DueDate, DueState) are computed, so each must also be
        // read-only.
        if (!expected[i].shown) {
            EXPECT_TRUE(c[i].readOnly) << "computed";
        }
    }
    EXPECT_TRUE(c[0].readOnly);
    EXPECT_TRUE(c[1].dropDownSpecRow);
    EXPECT_EQ(c[2].filterLookup.listTable, &w.tables().tInstLookup);
    EXPECT_EQ(c[2].filterLookup.listField, "instrument_name");
    // The month column's pick list has 13 entries, from "0" to "12". A month of 13 read from a
    // file is a row that cannot be loaded, as SkippedRowsAreListedOnceAndCanBeCopied shows.
    EXPECT_EQ(c[7].pickList, QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
}

// Records what loading shows, in order.
struct RecordingMain : TfmMain
{
    using TfmMain::TfmMain;
    // One entry is added for each call of the three overridden methods, in call order.
    QStringList log;
    // Each override logs first and then calls the base, so the window still changes as usual and
    // the log shows the order of the calls.
    void setCaption(const QString &c) override
    {
        log << "caption " + c;
        TfmMain::setCaption(c);
    }
    void setStatusText(int panel, const QString &text) override
    {
        log << QString("panel%1 %2").arg(panel).arg(text);
        TfmMain::setStatusText(panel, text);
    }
    void setGridPanelVisible(bool visible) override
    {
        log << (visible ? "show place" : "hide place");
        TfmMain::setGridPanelVisible(visible);
    }
};

TEST_F(MainWindow, OpeningTheDemoFolderShowsCaptionAndStatus)
{
    // The fixture's window is replaced before any folder is opened, so that loading goes through
    // the recording overrides. The constructor takes the same desktop, registry and settings path
    // as the fixture's window.
    main = std::make_unique<RecordingMain>(desktop, registry, dir.path());
    auto &w = static_cast<RecordingMain &>(*main);
    // Cleared so that only the calls made while opening the folder are compared.
    w.log.clear();
    const QString folder = copyDemo(dataDir.path());
    openFolder(folder);
    const QString caption = "Графики " + QDir::toNativeSeparators(folder);
    // During loading the caption is set first, the grid panel is hidden, panel 0 is cleared and
    // panel 1 shows "Ожидайте...". Then the year and the client are written and the grid is shown
    // again.
    EXPECT_EQ(w.log, QStringList({"caption " + caption, "hide place", "panel0 ", "panel1 Ожидайте...", "panel0 2027",
                                  "panel1 ПАО «Северный трубный завод»", "show place"}));
    EXPECT_EQ(w.windowTitle(), caption);
    EXPECT_EQ(w.statusText(0), "2027");
    EXPECT_EQ(w.statusText(1), "ПАО «Северный трубный завод»");
    // The panel keeps its 200 pixels; a name cut there is read in full in its tooltip, the year needs none.
    const auto *clientPanel = w.findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    ASSERT_TRUE(clientPanel);
    EXPECT_EQ(clientPanel->width(), 200);
    EXPECT_TRUE(w.findChild<QLabel *>(QStringLiteral("StatusPanel0"))->toolTip().isEmpty());
    const QString longName = QStringLiteral("Федеральное государственное унитарное предприятие «Северный трубный завод»");
    // The tooltip is set only when the text does not fit the fixed 200 pixels. A short name clears
    // it again, so a stale full name never lingers.
    w.setStatusText(1, longName);
    EXPECT_EQ(clientPanel->toolTip(), longName);
    w.setStatusText(1, QStringLiteral("ООО «Ромашка»"));
    EXPECT_TRUE(clientPanel->toolTip().isEmpty());
    EXPECT_FALSE(w.place->isHidden());
    // Loading marks the desktop busy at least once and releases every busy mark, leaving the depth
    // at 0.
    EXPECT_GT(desktop.busyCalls(), 0);
    EXPECT_EQ(desktop.busyDepth(), 0);
    EXPECT_EQ(schedule().recordCount(), 420);
    EXPECT_TRUE(w.acFileSaveAs->isEnabled());
    EXPECT_FALSE(w.acFileSave->isEnabled());
    EXPECT_TRUE(w.acPrint->isEnabled());
    // acDataSetFind's checked state is refreshed by updateActions, so that is called before the
    // state is read.
    w.updateActions();
    EXPECT_TRUE(w.acDataSetFind->isChecked()) << "the filter row is shown";
    EXPECT_FALSE(w.findChild<TdlgLoadReport *>()) << "nothing was skipped";
    ASSERT_EQ(w.mruItems().size(), 1);
    // Recent entries read "&N " plus the native path, where N counts from 1 and serves as the menu
    // accelerator.
    EXPECT_EQ(w.mruItems()[0]->text(), "&1 " + QDir::toNativeSeparators(folder));
    // The footers: the count of rows under the instrument, the sums under the counts.
    auto *model = w.dbgData->gridModel();
    // Column 2 (InstrumentName) has a Count footer, so it shows the number of loaded rows, 420.
    EXPECT_EQ(model->footerText(2), "420");
    EXPECT_FALSE(model->footerText(w.dbgData->columnIndex("count_perfect")).isEmpty());
    desktop.verifyDone();
}

// Two malformed rows are appended to a copy of the demo's schedule, and loading must report them
// in one window while loading the other 420 rows.
TEST_F(MainWindow, SkippedRowsAreListedOnceAndCanBeCopied)
{
    const QString folder = copyDemo(dataDir.path());
    QFile f(QDir(folder).filePath("schedule.txt"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Two rows no field can take: a month of 13 and a count that is no number.
    f.write(TestFolder::cp1251("{FFE36AC1-ACDB-45B8-BE43-68C43FC9A901}|{6D911BAE-9F29-495A-BF0D-DCC16CE605ED}|"
                               "{7E1DD170-E5E0-42A7-B254-470C1F9CA3F6}|{2CDD27DD-2F9C-400E-9D73-10768AC35E43}|13|2027|3||"
                               "{5447A168-6A4A-4609-9871-FD82061EF9CF}|{7C772617-CD08-4CA5-BFCB-940DC5F11D05}||||||||\r\n"
                               "{FFE36AC1-ACDB-45B8-BE43-68C43FC9A901}|{6D911BAE-9F29-495A-BF0D-DCC16CE605ED}|"
                               "{7E1DD170-E5E0-42A7-B254-470C1F9CA3F6}|{2CDD27DD-2F9C-400E-9D73-10768AC35E43}|5|2027|много||"
                               "{5447A168-6A4A-4609-9871-FD82061EF9CF}|{7C772617-CD08-4CA5-BFCB-940DC5F11D05}||||||||\r\n"));
    // The file is closed before loading so the appended bytes are on disk when the folder is read.
    f.close();
    TfmMain &w = openFolder(folder);
    const auto dialogs = w.findChildren<TdlgLoadReport *>();
    // The two bad rows must share one report window rather than opening one window each.
    ASSERT_EQ(dialogs.size(), 1) << "one window for all skipped rows";
    const QStringList lines = dialogs[0]->memo->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The rows were appended after the demo's own lines, so the report numbers them as the next
    // two lines of the file.
    EXPECT_TRUE(lines[0].startsWith("schedule.txt, строка 422: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("schedule.txt, строка 423: ")) << lines[1].toStdString();
    // copyAll puts the memo's whole text on the clipboard, exactly as shown.
    dialogs[0]->copyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), dialogs[0]->memo->toPlainText());
    // The refused rows are not in the table; the count stays at the demo's 420.
    EXPECT_EQ(schedule().recordCount(), 420);
}

// The grid edits the first row through its model, and the row is then posted and saved. A separate
// document reading the same folder must find the edited values.
TEST_F(MainWindow, EditPostSaveAndTheFilesOnDisk)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    s.first();
    const QVariant key = s.fieldByName(u"instrument_id").value();
    auto *model = w.dbgData->gridModel();
    const int month = w.dbgData->columnIndex("schedule_month");
    const int perfect = w.dbgData->columnIndex("count_perfect");
    const int defective = w.dbgData->columnIndex("count_defective");
    const int notes = w.dbgData->columnIndex("notes");
    const int row = s.position();
    // The month is given as the text "11" and converted by the model. The first setData starts
    // Edit state on the current row.
    ASSERT_TRUE(model->setData(model->index(row, month), "11", Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(row, perfect), 7, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(row, defective), 2, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(row, notes), "после ремонта", Qt::EditRole));
    EXPECT_EQ(s.state(), TableState::Edit);
    // updateMainActions runs here as the idle loop would, so Post and then Save are enabled from
    // the current state before they are triggered.
    idle(w);
    w.acDataSetPost->trigger();
    EXPECT_EQ(s.state(), TableState::Browse);
    idle(w);
    EXPECT_TRUE(w.acFileSave->isEnabled());
    w.acFileSave->trigger();
    EXPECT_FALSE(w.document().isModified());
    idle(w);
    EXPECT_FALSE(w.acFileSave->isEnabled());

    // What is on disk reads back with the edit.
    ScriptedDesktop other;
    ScheduleDocument again(other);
    again.setFolder(dataDir.path());
    SilentDocumentView view;
    again.load(view);
    Table &t = again.tables().tSchedule;
    EXPECT_EQ(t.recordCount(), 420);
    // The edited row is found by its instrument and its new month, 11, which proves that the month
    // change was written.
    ASSERT_TRUE(t.locate({"instrument_id", "schedule_month"}, {key, 11}));
    EXPECT_EQ(t.fieldByName(u"count_perfect").asInteger(), 7);
    EXPECT_EQ(t.fieldByName(u"count_defective").asInteger(), 2);
    EXPECT_EQ(t.fieldByName(u"notes").asString(), "после ремонта");
    desktop.verifyDone();
}

// Saving an unmodified demo must rewrite vendor_numbers.txt with as many lines as before, so no
// serial number of any row is dropped.
TEST_F(MainWindow, SavingAnUnchangedDemoRewritesTheSameSerialNumbers)
{
    TfmMain &w = openDemo();
    QFile in(QDir(dataDir.path()).filePath("vendor_numbers.txt"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    in.close();
    // Save is disabled while nothing is modified, so it is enabled by hand and its handler is
    // called directly.
    w.acFileSave->setEnabled(true);
    w.acFileSaveExecute();
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray written = in.readAll();
    // Lines are compared rather than bytes, so only the number of written records is pinned.
    EXPECT_EQ(written.count('\n'), original.count('\n')) << "every serial number of every row is written";
}

// Closing with each answer to "Данные были изменены. Сохранить?".
TEST_F(MainWindow, ClosingWithEachAnswer)
{
    // One case per answer to the save question: whether the window closes and whether the edit
    // reaches disk.
    struct Case
    {
        MessageButton answer;
        bool closes;
        bool saved;
    };
    for (const Case c : {Case{MessageButton::Yes, true, true}, Case{MessageButton::No, true, false},
                         Case{MessageButton::Cancel, false, false}}) {
        SCOPED_TRACE(int(c.answer));
        // Each case has its own data folder, settings file and scripted desktop, so no case sees
        // the registry or files of another.
        QTemporaryDir data;
        QTemporaryDir settings;
        Registry reg(settings.filePath("s.ini"));
        ScriptedDesktop d;
        const QString folder = copyDemo(data.path());
        {
            // The window lives in an inner scope, so it is destroyed before schedule.txt is read
            // back.
            TfmMain w(d, reg, settings.path());
            w.show();
            // The scripted folder answers the dialog that acFileOpen asks.
            d.expectFolder(folder);
            w.acFileOpen->trigger();
            Table &s = w.tables().tSchedule;
            // The edit is left pending and never posted. The Yes case still expects "правка" on
            // disk, so saving on close includes the pending edit.
            s.edit();
            s.fieldByName(u"notes").setAsString("правка");
            d.expectMessage(c.answer);
            EXPECT_EQ(w.close(), c.closes);
            ASSERT_EQ(d.messages().size(), 1u);
            EXPECT_EQ(d.messages()[0].text, "Данные были изменены. Сохранить?");
            EXPECT_EQ(d.messages()[0].caption, "Внимание");
            EXPECT_EQ(d.messages()[0].buttons, MessageButton::Yes | MessageButton::No | MessageButton::Cancel);
            // "Path" is written only when the window really closes, so Cancel leaves it absent.
            EXPECT_EQ(reg.valueExists(Registry::formsKey("TfmMain"), "Path"), c.closes);
            if (c.closes) {
                EXPECT_EQ(reg.readString(Registry::formsKey("TfmMain"), "Path"), QDir::toNativeSeparators(folder));
                EXPECT_EQ(fromCommaText(reg.readString(Registry::formsKey("TfmMain"), "MRUList")),
                          QStringList{QDir::toNativeSeparators(folder)});
                EXPECT_TRUE(reg.valueExists(Registry::formsKey("TfmMain"), "Size"));
            } else {
                EXPECT_TRUE(w.isVisible());
                EXPECT_EQ(s.state(), TableState::Edit) << "the edit stays pending";
                // The edit is cancelled and the modified flag cleared, so the second close asks
                // nothing; no further message is scripted.
                s.cancel();
                w.document().setModified(false);
                EXPECT_TRUE(w.close());
            }
            d.verifyDone();
        }
        QFile f(QDir(folder).filePath("schedule.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file is compared in cp1251 bytes, the encoding in which the schedule is written.
        EXPECT_EQ(f.readAll().contains(TestFolder::cp1251("правка")), c.saved);
    }
}

// Recent folders are read from settings when the window is made. Choosing one loads it and moves
// it to the top.
TEST_F(MainWindow, RecentFoldersFromSettingsAndInTheMenu)
{
    const QString first = copyDemo(dataDir.path());
    // The list is stored as comma text, and a path with a space must come back as one entry.
    registry.writeString(Registry::formsKey("TfmMain"), "MRUList", toCommaText({"/data/with space", first}));
    TfmMain &w = window();
    ASSERT_EQ(w.mruItems().size(), 2);
    EXPECT_EQ(w.mruItems()[0]->text(), "&1 /data/with space");
    EXPECT_EQ(w.mruItems()[1]->text(), "&2 " + first);
    QStringList file = menuTexts(w.mnFile);
    // The recent folders end the menu, before «Выход».
    EXPECT_EQ(file.sliced(file.size() - 4), QStringList({"&1 /data/with space", "&2 " + first, "|", "Вы&xод"}));
    // Choosing the second loads it and moves it to the top.
    w.mruItems()[1]->trigger();
    EXPECT_EQ(schedule().recordCount(), 420);
    ASSERT_EQ(w.mruItems().size(), 2);
    EXPECT_EQ(w.mruItems()[0]->text(), "&1 " + first);
    EXPECT_EQ(w.mruItems()[1]->text(), "&2 /data/with space");
    desktop.verifyDone();
}

// Checks Enter on a plain column and on the serial numbers, a double-click on the instrument, and
// Ctrl+Insert copying a row.
TEST_F(MainWindow, GridKeysAndDoubleClick)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    w.show();
    QCoreApplication::processEvents();
    const int month = w.dbgData->columnIndex("schedule_month");
    const int serials = w.dbgData->columnIndex("vendor_numbers");
    const int instrument = w.dbgData->columnIndex("InstrumentName");
    auto *model = w.dbgData->gridModel();

    // Enter on a column without a button opens nothing.
    w.dbgData->setCurrentIndex(model->index(0, month));
    sendKey(w.dbgData, Qt::Key_Return);
    EXPECT_FALSE(w.fmInstruments());
    EXPECT_FALSE(w.dlgVendorNumbers());
    // If Enter started an inline editor, Escape closes it, and cancel() drops any edit it began,
    // so the next step starts in Browse.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != w.dbgData)
        sendKey(editor, Qt::Key_Escape);
    s.cancel();

    // Enter on the serial numbers opens the window, again closes it.
    w.dbgData->setCurrentIndex(model->index(0, serials));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key handler is called directly. The same Enter opens the serial numbers window and then
    // closes it, and processEvents lets the close finish before the check.
    w.dbgDataKeyDown(&enter);
    EXPECT_TRUE(w.dlgVendorNumbers());
    w.dbgDataKeyDown(&enter);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.dlgVendorNumbers());

    // A double-click on the instrument opens the picker.
    w.dbgData->setCurrentIndex(model->index(0, instrument));
    bool pickerShown = false;
    // The picker is modal, so the check runs inside whenModal. Cancel closes it, and the row must
    // stay in Browse.
    whenModal([&] {
        pickerShown = w.fmInstruments() && w.fmInstruments()->isVisible();
        if (w.fmInstruments())
            w.fmInstruments()->bCancel->click();
    });
    w.dbgDataDblClick();
    EXPECT_TRUE(pickerShown);
    EXPECT_EQ(s.state(), TableState::Browse);

    // Ctrl+Insert inserts a copy of the current row.
    s.first();
    const QVariant instrumentId = s.fieldByName(u"instrument_id").value();
    // The scripted desktop reports Ctrl as held, and the event also carries ControlModifier.
    // Together they make Insert add a copy of the current row rather than an empty one.
    desktop.setCtrlHeld(true);
    sendKey(w.dbgData, Qt::Key_Insert, Qt::ControlModifier);
    desktop.setCtrlHeld(false);
    EXPECT_EQ(s.state(), TableState::Insert);
    // The inserted row starts with the current row's instrument.
    EXPECT_EQ(s.fieldByName(u"instrument_id").value(), instrumentId);
    s.cancel();
    w.hide();
}

TEST_F(MainWindow, SaveAsMovesCaptionAndRecentListToTheNewFolder)
{
    TfmMain &w = openDemo();
    QTemporaryDir target;
    // The scripted folder answers the Save As dialog. The demo's text files, 11 of them, are
    // written into it.
    desktop.expectFolder(target.path());
    w.acFileSaveAs->trigger();
    EXPECT_EQ(w.windowTitle(), "Графики " + QDir::toNativeSeparators(target.path()));
    // The new folder becomes the first recent entry, and the demo folder moves to second.
    ASSERT_EQ(w.mruItems().size(), 2);
    EXPECT_EQ(w.mruItems()[0]->text(), "&1 " + QDir::toNativeSeparators(target.path()));
    EXPECT_EQ(QDir(target.path()).entryList({"*.txt"}, QDir::Files).size(), 11);
    // Two folder dialogs are recorded in all; the second is Save As's, with its own title.
    ASSERT_EQ(desktop.folderDialogs().size(), 2u);
    EXPECT_EQ(desktop.folderDialogs()[1].first, "Укажите папку для сохранения");
    desktop.verifyDone();
}

TEST_F(MainWindow, AWrongTypeOfRecentListStopsTheStartWithItsName)
{
    // A binary value where comma text is expected must make the window's construction throw.
    registry.writeBinary(Registry::formsKey("TfmMain"), "MRUList", QByteArray("\x01\x02", 2));
    try {
        // window() must not return; reaching the next line means no error was raised.
        window();
        ADD_FAILURE() << "the main window was made";
    } catch (const RegistryError &e) {
        EXPECT_EQ(e.text(), "Invalid data type for 'MRUList'");
    }
}

// Deleting all rows asks two questions, both answered Yes. The second gives the record count, 420.
TEST_F(MainWindow, DeleteAllFromTheDropDown)
{
    TfmMain &w = openDemo();
    idle(w);
    EXPECT_TRUE(w.acDataSetDeleteAll->isEnabled());
    desktop.expectMessage(MessageButton::Yes);
    desktop.expectMessage(MessageButton::Yes);
    w.tbiDelete->menu()->actions()[0]->trigger();
    ASSERT_EQ(desktop.messages().size(), 2u);
    EXPECT_EQ(desktop.messages()[1].text, "Будет удалено 420 записей.\nПродолжить удаление?");
    // All rows are gone and the document is modified, so Save becomes possible.
    EXPECT_EQ(schedule().recordCount(), 0);
    EXPECT_TRUE(w.document().isModified());
    idle(w);
    // With zero records, «Удалить все» is disabled at the next idle update.
    EXPECT_FALSE(w.acDataSetDeleteAll->isEnabled());
    desktop.verifyDone();
}

TEST_F(MainWindow, AHintNeverCoversTheYearAndTheClient)
{
    TfmMain &w = openDemo();
    w.show();
    const QString year = w.statusText(0), client = w.statusText(1);
    ASSERT_FALSE(year.isEmpty());
    auto *panel0 = w.StatusBar->findChild<QLabel *>("StatusPanel0");
    auto *panel1 = w.StatusBar->findChild<QLabel *>("StatusPanel1");
    // Hovering a toolbar button, a menu item, or any hint that reaches the window.
    QWidget *button = w.TBToolbar2->widgetForAction(w.acEditCut);
    // Three ways a hint can reach the window are tried: hovering the button, the action's
    // showStatusText, and a raw QStatusTipEvent. None may put a message on the status bar or hide
    // the year and client panels.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    w.acEditCut->showStatusText(&w);
    QStatusTipEvent tip("Cuts the selection and puts it on the Clipboard");
    QApplication::sendEvent(button, &tip);
    EXPECT_TRUE(w.StatusBar->currentMessage().isEmpty());
    EXPECT_TRUE(panel0->isVisible());
    EXPECT_TRUE(panel1->isVisible());
    EXPECT_EQ(w.statusText(0), year);
    EXPECT_EQ(w.statusText(1), client);
    // The only hint a button carries is its tooltip, matching the "Cut" tooltip pinned for
    // acEditCut.
    EXPECT_EQ(button->toolTip(), "Cut") << "the hint is the tooltip";
    w.hide();
}

TEST_F(MainWindow, EditCommandsActOnTheFocusedEditor)
{
    TfmMain &w = window();
    w.show();
    // A line edit owned by the window takes focus, and the Edit commands must act on it rather
    // than on the grid.
    auto *line = new QLineEdit(&w);
    line->setText("Манометр");
    line->show();
    line->setFocus();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), line);
    line->selectAll();
    idle(w);
    EXPECT_TRUE(w.acEditCut->isEnabled());
    // Cut empties the selected text and puts it on the clipboard, and Paste at the now-empty line
    // brings it back.
    w.acEditCut->trigger();
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "Манометр");
    idle(w);
    w.acEditPaste->trigger();
    EXPECT_EQ(line->text(), "Манометр");
    line->setCursorPosition(0);
    line->insert("Новый ");
    idle(w);
    // Undo reverts the insertion of "Новый ", leaving "Манометр".
    w.acEditUndo->trigger();
    EXPECT_EQ(line->text(), "Манометр");
    line->selectAll();
    idle(w);
    w.acEditDelete->trigger();
    EXPECT_EQ(line->text(), "");
    idle(w);
    // After Delete nothing is selected, so Copy is disabled at the next idle update.
    EXPECT_FALSE(w.acEditCopy->isEnabled()) << "nothing selected";
    delete line;
    w.hide();
}

} // namespace
} // namespace tabulon::test

namespace tabulon::test {
namespace {

// While the print dialog is open, the reports read only the rows of the current kind, and the grid
// and the schedule table keep all 420. When the dialog closes, the schedule's position and its
// master link are as before.
TEST_F(MainWindow, PrintOpensTheSchedulePrintDialogWhereTheReportsScheduleFollowsTheKinds)
{
    TfmMain &w = openDemo();
    ASSERT_EQ(schedule().recordCount(), 420);
    // The row is moved away from the first one so that an unchanged bookmark after printing proves
    // that printing kept the position.
    schedule().setPosition(7);
    const auto current = schedule().bookmark();
    int rowsWhileOpen = -1, gridRowsWhileOpen = -1, reportRowsWhileOpen = -1;
    QString caption;
    whenModal([&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        caption = dialog->windowTitle();
        // Templates are chosen when it opens: the reports read the rows of the current kind,
        // the grid keeps showing all of them.
        rowsWhileOpen = schedule().recordCount();
        gridRowsWhileOpen = w.dbgData->gridModel()->rowCount();
        reportRowsWhileOpen = w.printTable(u"tSchedule")->recordCount();
        dialog->reject();
    });
    w.acPrint->trigger();
    EXPECT_EQ(caption, QStringLiteral("Печать"));
    EXPECT_EQ(rowsWhileOpen, 420);
    EXPECT_EQ(gridRowsWhileOpen, 420);
    EXPECT_GT(reportRowsWhileOpen, 0);
    // The report table must have fewer rows than 420, but more than 0.
    EXPECT_LT(reportRowsWhileOpen, 420);
    // Any link made for printing is removed from the grid's table; the report table keeps its own
    // master, tMeasureTypes.
    EXPECT_EQ(schedule().master(), nullptr);
    EXPECT_EQ(schedule().bookmark(), current) << "printing leaves the grid's row where it was";
    EXPECT_EQ(w.printTable(u"tSchedule")->master(), w.printTable(u"tMeasureTypes"))
        << "the reports' own link, made with their source, stays";
}

} // namespace
} // namespace tabulon::test
