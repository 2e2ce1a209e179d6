// The instrument picker, the serial-number window and the help commands, driven from the main
// window over a copy of the demo folder.
#include "appfixture.h"

#include "app/helpcommands.h"
#include "app/instrumentsform.h"
#include "app/vendornumbersdlg.h"
#include "app/verificationdlg.h"
#include "data/changehistory.h"
#include "grid/finddialog.h"
#include "memtable/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QtEndian>

namespace tabulon::test {
namespace {

using memtable::TableState;

// Delivers a key press straight to the widget through sendEvent, so the widget needs no focus and
// the window need not be active; no key release is sent.
void sendKey(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

// ------------------------------------------------------------------ the picker

using Picker = AppTest;

TEST_F(Picker, OpensOnTheRowsInstrumentAndOkPutsTheChoiceIntoTheRow)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    // Row 5; its group and instrument are recorded so they can be compared with where the picker
    // opens.
    s.setPosition(5);
    const QVariant group = s.fieldByName(u"instrument_category_id").value();
    const QVariant instrument = s.fieldByName(u"instrument_id").value();
    TableSet &t = w.tables();
    QVariant openedGroup, openedInstrument, chosen, chosenModel;
    // Runs while the picker is open: it records where the picker opened and moves to a different
    // instrument before pressing OK.
    whenModal([&] {
        TfmInstruments *p = w.fmInstruments();
        ASSERT_TRUE(p && p->isVisible());
        EXPECT_EQ(p->windowTitle(), "Приборы");
        openedGroup = t.tInstrumentCategories.fieldByName(u"instrument_category_id").value();
        openedInstrument = t.tInstruments.fieldByName(u"instrument_id").value();
        // Another instrument of the group, or the first of another group.
        if (t.tInstruments.recordCount() > 1) {
            t.tInstruments.first();
            if (t.tInstruments.fieldByName(u"instrument_id").value() == instrument)
                t.tInstruments.next();
        } else {
            t.tInstrumentCategories.next();
        }
        chosen = t.tInstruments.fieldByName(u"instrument_id").value();
        chosenModel = t.tInstruments.fieldByName(u"instrument_model").value();
        p->bOk->click();
    });
    // Opens the picker on the current schedule row; the call returns once the picker has closed.
    w.dbgDataColumns2EditButtonClick();
    EXPECT_EQ(openedGroup.toString(), group.toString());
    EXPECT_EQ(openedInstrument.toString(), instrument.toString());
    ASSERT_NE(chosen, instrument);
    // The row is left in Edit and not posted, so the cancel at the end restores it.
    EXPECT_EQ(s.state(), TableState::Edit) << "put into edit, not posted";
    EXPECT_EQ(s.fieldByName(u"instrument_id").value().toString(), chosen.toString());
    // The chosen instrument's model is copied into the row's CustomInstrumentModel.
    EXPECT_EQ(s.fieldByName(u"CustomInstrumentModel").value(), chosenModel);
    EXPECT_TRUE(w.rules().keyChanged());
    EXPECT_FALSE(w.fmInstruments()->isVisible());
    s.cancel();
    desktop.verifyDone();
}

TEST_F(Picker, OkOnARowBeingInsertedKeepsItInInsert)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    s.insert();
    QVariant chosen;
    whenModal([&] {
        chosen = w.tables().tInstruments.fieldByName(u"instrument_id").value();
        w.fmInstruments()->bOk->click();
    });
    w.dbgDataColumns2EditButtonClick();
    EXPECT_EQ(s.state(), TableState::Insert);
    EXPECT_FALSE(chosen.isNull());
    EXPECT_EQ(s.fieldByName(u"instrument_id").value().toString(), chosen.toString());
    // A non-null mt_id shows that the instrument rule filled the row's dependent fields.
    EXPECT_FALSE(s.fieldByName(u"mt_id").isNull()) << "the instrument rule followed";
    s.cancel();
}

// OK takes the instrument the picker shows as current, as it was opened, on new rows one after another.
TEST_F(Picker, OkTakesTheInstrumentShownAsCurrent)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    TableSet &t = w.tables();
    // Four states, run in order on the same picker; the last one repeats the first to show that
    // the filter and the group moves of the earlier runs do not carry over.
    const std::pair<const char *, std::function<void(TfmInstruments &)>> before[] = {
        {"as opened", [](TfmInstruments &) {}},
        {"after a group filter", [](TfmInstruments &p) { p.dbgData->setColumnFilter(0, "Микрометры"); }},
        {"after the last group", [&](TfmInstruments &) { t.tInstrumentCategories.last(); }},
        {"as opened again", [](TfmInstruments &) {}},
    };
    for (const auto &[name, step] : before) {
        SCOPED_TRACE(name);
        s.last();
        s.insert();
        QVariant shown;
        // The step is copied into the lambda through an init-capture, because a structured binding
        // cannot be captured directly before C++20.
        whenModal([&, step = step] {
            TfmInstruments *p = w.fmInstruments();
            ASSERT_TRUE(p);
            step(*p);
            // Lets the grid follow the changed filter or group before its current index is read.
            QCoreApplication::processEvents();
            const QModelIndex current = p->dbgInstruments->currentIndex();
            ASSERT_TRUE(current.isValid()) << "the picker shows an instrument as current";
            // The grid row is mapped to its table position, because under a filter the grid's rows
            // need not match the table's order; valueAt then reads the field without moving the
            // table.
            const int pos = p->dbgInstruments->gridModel()->tablePosition(current.row());
            shown = t.tInstruments.valueAt(pos, t.tInstruments.fieldByName(u"instrument_id"));
            p->bOk->click();
        });
        w.dbgDataColumns2EditButtonClick();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(s.fieldByName(u"instrument_id").value().toString(), shown.toString());
        EXPECT_FALSE(s.fieldByName(u"InstrumentName").isNull());
        // Each insert is cancelled, so the next run starts from the same table.
        s.cancel();
    }
}

TEST_F(Picker, CancelEscAndTheCloseBoxLeaveTheRowAsItWas)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    TableSet &t = w.tables();
    const QVariant instrument = s.fieldByName(u"instrument_id").value();
    const std::pair<const char *, std::function<void(TfmInstruments &)>> closers[] = {
        {"Отмена", [](TfmInstruments &p) { p.bCancel->click(); }},
        {"Esc", [](TfmInstruments &p) { sendKey(&p, Qt::Key_Escape); }},
        {"close box", [](TfmInstruments &p) { p.close(); }},
    };
    // Cancel, Esc and the close box are each tried on the same schedule row.
    for (const auto &[name, close] : closers) {
        SCOPED_TRACE(name);
        whenModal([&, close = close] {
            TfmInstruments *p = w.fmInstruments();
            ASSERT_TRUE(p);
            // The group is moved before closing, so a close that applied the choice would show up
            // as a changed instrument.
            t.tInstrumentCategories.last();
            close(*p);
        });
        w.dbgDataColumns2EditButtonClick();
        // All three ways of closing set the picker's result to Cancel.
        EXPECT_EQ(w.fmInstruments()->modalResult(), TfmInstruments::ModalResult::Cancel);
        EXPECT_FALSE(w.fmInstruments()->isVisible());
        EXPECT_EQ(s.state(), TableState::Browse);
        EXPECT_EQ(s.fieldByName(u"instrument_id").value(), instrument);
    }
}

TEST_F(Picker, MadeOnceKeptAndItsGroupFilterGoneAfterClosing)
{
    TfmMain &w = openDemo();
    TableSet &t = w.tables();
    const int groups = t.tInstrumentCategories.recordCount();
    TfmInstruments *first = nullptr;
    whenModal([&] {
        first = w.fmInstruments();
        // A filter on the group column narrows the group table, which the next line confirms.
        first->dbgData->setColumnFilter(0, "Микрометры");
        EXPECT_LT(t.tInstrumentCategories.recordCount(), groups);
        first->bOk->click();
    });
    w.dbgDataColumns2EditButtonClick();
    // Cancels the edit that OK put the schedule row into.
    schedule().cancel();
    // After closing, the group filter is gone from both the table and every grid column.
    EXPECT_TRUE(t.tInstrumentCategories.filterText().isEmpty());
    EXPECT_EQ(t.tInstrumentCategories.recordCount(), groups);
    for (const auto &c : first->dbgData->columns())
        EXPECT_TRUE(c.filterText.isEmpty());
    // Closing wrote the picker's layout to the registry.
    EXPECT_TRUE(registry.keyExists(Registry::formsKey("TfmInstruments"))) << "its layout is saved on closing";
    EXPECT_TRUE(registry.valueExists(Registry::formsKey("TfmInstruments"), "dbgDataSize"));

    whenModal([&] {
        // The second opening returns the same picker object.
        EXPECT_EQ(w.fmInstruments(), first);
        EXPECT_FALSE(first->acPrint->isEnabled());
        EXPECT_FALSE(first->acDataSetInsert->isEnabled()) << "the catalogues are read-only";
        first->bCancel->click();
    });
    w.dbgDataColumns2EditButtonClick();
}

TEST_F(Picker, Design)
{
    TfmMain &w = openDemo();
    // The picker is opened and closed once, so that it exists to be inspected.
    whenModal([&] { w.fmInstruments()->bCancel->click(); });
    w.dbgDataColumns2EditButtonClick();
    TfmInstruments &p = *w.fmInstruments();
    EXPECT_EQ(p.geometry(), TfmStorage::designBounds());
    EXPECT_EQ(p.bOk->text(), "OK");
    EXPECT_EQ(p.bCancel->text(), "Отмена");
    EXPECT_EQ(p.bOk->geometry(), QRect(24, 8, 75, 25));
    EXPECT_EQ(p.bCancel->geometry(), QRect(104, 8, 75, 25));
    // Neither button is default or autoDefault.
    for (QPushButton *b : {p.bOk, p.bCancel})
        EXPECT_FALSE(b->isDefault() || b->autoDefault());
    EXPECT_EQ(p.Panel1->height(), 41);
    QStringList groupTitles, titles;
    for (const auto &c : p.dbgData->columns())
        groupTitles << c.title;
    EXPECT_EQ(groupTitles, QStringList({"Группа", "Вид измерения|Наименоване", "Вид измерения|Номер"}));
    EXPECT_EQ(p.dbgData->columns()[1].filterLookup.listField, "measure_type_name");
    EXPECT_EQ(p.dbgData->columns()[2].filterLookup.listField, "measure_number");
    EXPECT_TRUE(p.dbgData->filterRowVisible());
    std::vector<int> widths;
    for (const auto &c : p.dbgInstruments->columns()) {
        titles << c.title;
        widths.push_back(c.width);
    }
    EXPECT_EQ(titles, QStringList({"Прибор|Наименование", "Прибор|Модель", "Межпов-й интервал", "Класс точности",
                                   "Диапазон измерений|Нижний", "Диапазон измерений|Верхний",
                                   "Диапазон измерений|Ед. изм."}));
    EXPECT_EQ(widths[0], 400);
    EXPECT_EQ(widths[1], 200);
    EXPECT_FALSE(p.dbgInstruments->filterRowVisible());
    // The split starts with the groups grid at 201 pixels.
    EXPECT_EQ(p.Splitter1->sizes()[0], 201) << "the groups grid at its design height";

    // The height the user gives the groups grid is kept for the next picker.
    whenModal([&] {
        // A height set by the user is saved when the picker closes; a picker built anew then reads
        // 150.
        p.Splitter1->setSizes({150, 250});
        p.bCancel->click();
    });
    w.dbgDataColumns2EditButtonClick();
    // Built directly, with no parent, so that only the saved layout can have set its splitter.
    TfmInstruments again(desktop, registry, w.tables(), nullptr);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.Splitter1->sizes()[0], 150);
}

TEST_F(Picker, EscInTheFindDialogClosesOnlyTheDialogAndClosingThePickerTakesTheDialogAlong)
{
    TfmMain &w = openDemo();
    bool pickerStayed = false, dialogClosed = false;
    QPointer<grid::FindDialog> left;
    whenModal([&] {
        TfmInstruments *p = w.fmInstruments();
        // Made the active window so that Ctrl+F sent to the instruments grid opens its find
        // dialog.
        QApplication::setActiveWindow(p);
        p->dbgInstruments->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(p->dbgInstruments, Qt::Key_F, Qt::ControlModifier);
        QPointer<grid::FindDialog> dialog = p->dbgInstruments->findDialog();
        QCoreApplication::processEvents();
        ASSERT_TRUE(dialog && dialog->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Delivers pending deferred deletions, so that a dialog closed with deleteLater turns the
        // QPointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialogClosed = !dialog;
        pickerStayed = p->isVisible();
        // Found open when the picker closes, it closes with it.
        QTest::keyClick(p->dbgInstruments, Qt::Key_F, Qt::ControlModifier);
        left = p->dbgInstruments->findDialog();
        p->bCancel->click();
    });
    w.dbgDataColumns2EditButtonClick();
    EXPECT_TRUE(dialogClosed);
    EXPECT_TRUE(pickerStayed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(left) << "no find dialog stays over the main window";
}

TEST_F(Picker, SavesItsButtonPanelAndShowsTheGroupsReadably)
{
    TfmMain &w = openDemo();
    int groupWidth = 0, longestGroup = 0;
    whenModal([&] {
        TfmInstruments *p = w.fmInstruments();
        // The width of the group column is compared with the widest group name, measured in the
        // grid's own font.
        groupWidth = p->dbgData->columnWidth(0);
        for (int r = 0; r < p->dbgData->gridModel()->rowCount(); ++r)
            longestGroup = std::max(longestGroup,
                                    p->dbgData->fontMetrics().horizontalAdvance(p->dbgData->gridModel()->displayText(r, 0)));
        p->bCancel->click();
    });
    w.dbgDataColumns2EditButtonClick();
    // Eight bytes are read; the second little-endian 32-bit integer, bytes 4 to 7, holds the
    // panel's height, 41, the same as Panel1 in the design.
    const auto panel = registry.readBinary(Registry::formsKey("TfmInstruments"), "Panel1Size", 8);
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->size(), 8);
    EXPECT_EQ(qFromLittleEndian<qint32>(panel->constData() + 4), 41);
    // The group names are read whole (up to a width that leaves room for the kinds).
    ASSERT_GT(longestGroup, 0);
    // The column must fit the longest name, but at most 288 pixels; for example, a name 320 pixels
    // wide only needs a column of 288.
    EXPECT_GE(groupWidth, std::min(longestGroup, 288));
}

// ------------------------------------------------------------------ serial numbers

using SerialNumbers = AppTest;

TEST_F(SerialNumbers, AToolWindowThatFollowsTheScheduleRow)
{
    TfmMain &w = openDemo();
    w.show();
    Table &s = schedule();
    Table &v = w.tables().tVendorNumbers;
    s.first();
    // The serial-number column's button opens the window; pressed again, it closes it.
    w.dbgDataColumns12EditButtonClick();
    TdlgVendorNumbers *d = w.dlgVendorNumbers();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Заводские номера");
    EXPECT_EQ(d->geometry(), QRect(318, 193, 820, 460));
    EXPECT_TRUE(d->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "above the main window only, not its dialogs";
    EXPECT_EQ(d->parentWidget(), &w);
    EXPECT_FALSE(d->isModal());
    QCoreApplication::processEvents();
    // The newly opened window takes the keys, and its grid becomes the main window's active grid.
    EXPECT_EQ(QApplication::activeWindow(), d) << "the window that opens takes the keys";
    EXPECT_EQ(w.activeGrid(), d->DBGridEh1);
    EXPECT_EQ(d->TBToolbar1->windowTitle(), "Записи");
    QStringList buttons;
    for (QAction *a : d->TBToolbar1->actions())
        buttons << (a->isSeparator() ? "|" : a->text().remove(u'&'));
    EXPECT_EQ(buttons.join(' '), "Первая Предыдущая Следующая Последняя | Добавить Изменить Удалить | Сохранить "
                                 "Отменить Обновить");
    QStringList fields;
    // Only visible columns are listed.
    for (const auto &c : d->DBGridEh1->gridModel()->columns())
        if (c.visible)
            fields << c.fieldName;
    EXPECT_EQ(fields, QStringList({"vendor_number", "notes", "verification_date", "certificate_number", "valid_until",
                                   "result"}));
    for (const auto &c : d->DBGridEh1->gridModel()->columns())
        EXPECT_EQ(c.readOnly, w.tables().tVendorNumbers.fieldByName(c.fieldName).isCalculated()) << c.fieldName.toStdString();
    EXPECT_FALSE(d->DBGridEh1->filterRowVisible()) << "the grid's defaults: no filter row";

    // The rows shown are those of the current schedule row, at every move.
    for (int pos : {0, 1, 7}) {
        s.setPosition(pos);
        const int expected = [&] {
            int n = 0;
            // With the index name cleared, every serial number in the table is counted, and those
            // whose schedule key fields equal the current row's are kept.
            v.setIndexName(QString());
            for (int i = 0; i < v.recordCount(); ++i) {
                bool same = true;
                for (const QString &k : TableSet::scheduleKeyFields())
                    same = same && v.valueAt(i, v.fieldByName(k)) == s.fieldByName(k).value();
                n += same;
            }
            // The index is set back to tScheduleIndex2 before the grid's row count is read.
            v.setIndexName("tScheduleIndex2");
            return n;
        }();
        EXPECT_EQ(d->DBGridEh1->gridModel()->rowCount(), expected) << pos;
    }
    // The column's button again closes it; its own close button frees it.
    w.dbgDataColumns12EditButtonClick();
    EXPECT_FALSE(w.dlgVendorNumbers());
    w.dbgDataColumns12EditButtonClick();
    QPointer<TdlgVendorNumbers> second = w.dlgVendorNumbers();
    ASSERT_TRUE(second);
    // Moved before closing, so that the geometry checked at the end proves the next window is a
    // fresh one and not the moved one.
    second->move(10, 10);
    second->close();
    // Delivers the deferred deletion, so that the closed window is destroyed and the QPointer
    // turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_FALSE(w.dlgVendorNumbers());
    w.dbgDataColumns12EditButtonClick();
    EXPECT_EQ(w.dlgVendorNumbers()->geometry(), QRect(318, 193, 820, 460)) << "a fresh one at its place";
    w.hide();
}

TEST_F(SerialNumbers, LimitDuplicateAndModified)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    Table &v = w.tables().tVendorNumbers;
    // A row with serial numbers; room for exactly one more.
    s.first();
    // Moves to the first schedule row that has serial numbers.
    while (v.recordCount() == 0 && !s.eof())
        s.next();
    ASSERT_GT(v.recordCount(), 0);
    const int had = v.recordCount();
    const QString existing = v.fieldByName(u"vendor_number").asString();
    s.edit();
    // Setting count_perfect to had + 1 leaves room for exactly one more serial number.
    s.fieldByName(u"count_perfect").setAsInteger(had + 1);
    s.post();
    // Cleared so that the check after the insert sees only the new row's change.
    w.document().setModified(false);

    w.dbgDataColumns12EditButtonClick();
    TdlgVendorNumbers &d = *w.dlgVendorNumbers();
    // Ctrl+Insert starts a new serial number.
    sendKey(d.DBGridEh1, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(v.state(), TableState::Insert);
    EXPECT_TRUE(v.fieldByName(u"vendor_number").isNull()) << "a new serial number never copies";
    v.fieldByName(u"vendor_number").setAsString(existing);
    desktop.expectMessage(MessageButton::Ok);
    // Separators count as actions: 0–3 are the moves, 4 a separator, 5 Добавить, 6 Изменить, 7
    // Удалить, 8 a separator, 9 Сохранить.
    d.TBToolbar1->actions()[9]->trigger(); // post
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(desktop.messages()[0].text, "Дублирование записей");
    EXPECT_EQ(v.state(), TableState::Insert) << "the row stays with the typed number";
    v.fieldByName(u"vendor_number").setAsString("НОВЫЙ-1");
    d.TBToolbar1->actions()[9]->trigger();
    EXPECT_EQ(v.state(), TableState::Browse);
    EXPECT_EQ(v.recordCount(), had + 1);
    EXPECT_TRUE(w.document().isModified());
    // At the limit: neither the key nor the toolbar's button makes a row, and each says why.
    desktop.expectMessage(MessageButton::Ok);
    desktop.expectMessage(MessageButton::Ok);
    sendKey(d.DBGridEh1, Qt::Key_Insert, Qt::ControlModifier);
    d.TBToolbar1->actions()[5]->trigger();
    EXPECT_EQ(v.state(), TableState::Browse);
    EXPECT_EQ(v.recordCount(), had + 1);
    ASSERT_EQ(desktop.messages().size(), 3u);
    // Both refusals give the limit, had + 1, at the start of their text.
    for (size_t i : {1u, 2u})
        EXPECT_TRUE(desktop.messages()[i].text.startsWith(QStringLiteral("Список заводских номеров заполнен: в строке графика рабочих СИ — %1,").arg(had + 1)))
            << desktop.messages()[i].text.toStdString();
    // The digits typed after the refusal were meant for a new number: they edit no existing one,
    // until the user moves to a row.
    const QString current = v.fieldByName(u"vendor_number").asString();
    // The typed digits open no editor and change no existing serial number.
    QTest::keyClicks(d.DBGridEh1, QStringLiteral("5550001"));
    EXPECT_EQ(d.DBGridEh1->openEditor(), nullptr) << "no editor opened";
    EXPECT_EQ(v.state(), TableState::Browse);
    EXPECT_EQ(v.fieldByName(u"vendor_number").asString(), current);
    // Moving up and then down releases the held typing.
    sendKey(d.DBGridEh1, Qt::Key_Up);
    sendKey(d.DBGridEh1, Qt::Key_Down);
    EXPECT_FALSE(d.DBGridEh1->typingHeld()) << "a move is the user's next step";
    // The toolbar's delete asks the record grids' question.
    desktop.expectMessage(MessageButton::Yes);
    // Index 7 is Удалить.
    d.TBToolbar1->actions()[7]->trigger();
    EXPECT_EQ(v.recordCount(), had);
    EXPECT_EQ(desktop.messages().back().text, "Хотите удалить запись?");
    desktop.verifyDone();
}

// The demo's first row: three serial numbers with certificates, the first with two.
TEST_F(SerialNumbers, TheHistoryOfAUnitAndItsRecordsAddedCorrectedAndDeleted)
{
    TfmMain &w = openDemo();
    w.show();
    Table &s = schedule();
    Table &v = w.tables().tVendorNumbers;
    s.first();
    w.dbgDataColumns12EditButtonClick();
    TdlgVendorNumbers &d = *w.dlgVendorNumbers();
    QCoreApplication::processEvents();
    const QString first = v.fieldByName(u"vendor_number").asString();
    // The label names the serial number that is current in the grid.
    EXPECT_EQ(d.lHistory->text(), QStringLiteral("Поверки заводского номера %1:").arg(first));
    ASSERT_EQ(d.twHistory->topLevelItemCount(), 2);
    EXPECT_EQ(d.twHistory->topLevelItem(0)->text(0), QStringLiteral("08.01.2026")) << "newest first";
    EXPECT_EQ(d.twHistory->topLevelItem(1)->text(0), QStringLiteral("08.01.2025"));
    EXPECT_EQ(d.twHistory->topLevelItem(0)->text(2), v.fieldByName(u"certificate_number").asString());
    EXPECT_EQ(d.DBGridEh1->gridModel()->displayText(0, d.DBGridEh1->columnIndex(QStringLiteral("valid_until"))),
              QStringLiteral("07.01.2027"));

    // The history follows the serial number.
    v.next();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.twHistory->topLevelItemCount(), 1);
    EXPECT_TRUE(d.lHistory->text().contains(v.fieldByName(u"vendor_number").asString()));

    // Add: the dialog offers today and a term of the interval; OK stores the record.
    ASSERT_TRUE(d.bAddVerification->isEnabled());
    d.bAddVerification->click();
    TdlgVerification *dialog = d.verificationDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edDate->date(), QDate::currentDate());
    EXPECT_TRUE(dialog->cbValidUntil->isChecked());
    const int interval = int(s.fieldByName(u"CheckPeriod").asInteger());
    // The term is the date plus the interval in months, less one day; for example, an interval of
    // 12 gives a term ending one day short of a year after the date.
    EXPECT_EQ(dialog->edValidUntil->date(), QDate::currentDate().addMonths(interval).addDays(-1));
    dialog->edDate->setDate(QDate(2026, 12, 10));
    EXPECT_EQ(dialog->edValidUntil->date(), QDate(2026, 12, 10).addMonths(interval).addDays(-1)) << "the term follows the date";
    dialog->edCertificate->setText(QStringLiteral("С-ВЯ/10-12-2026/777"));
    dialog->findChild<QPushButton *>(QStringLiteral("bOk"))->click();
    // The deferred deletion and the pending events are processed, so that the closed dialog is
    // gone and the history has been refreshed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.verificationDialog());
    ASSERT_EQ(d.twHistory->topLevelItemCount(), 2);
    EXPECT_EQ(d.twHistory->topLevelItem(0)->text(2), QStringLiteral("С-ВЯ/10-12-2026/777"));
    EXPECT_EQ(d.twHistory->currentItem(), d.twHistory->topLevelItem(0)) << "on the record stored";
    EXPECT_EQ(v.fieldByName(u"certificate_number").asString(), QStringLiteral("С-ВЯ/10-12-2026/777"));
    EXPECT_TRUE(w.document().isModified());
    // The newest step of the history is at index() - 1, and its title names the serial number.
    EXPECT_EQ(w.document().history().step(w.document().history().index() - 1).title(),
              QStringLiteral("Поверка заводского номера %1 добавлена").arg(v.fieldByName(u"vendor_number").asString()));

    // Correct: found unfit instead; the term goes, and the rules' refusal keeps the dialog open.
    d.bEditVerification->click();
    dialog = d.verificationDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->edCertificate->text(), QStringLiteral("С-ВЯ/10-12-2026/777"));
    // Index 1 is "не годен": the term is cleared and cannot be set.
    dialog->cbResult->setCurrentIndex(1);
    EXPECT_FALSE(dialog->cbValidUntil->isChecked());
    EXPECT_FALSE(dialog->cbValidUntil->isEnabled());
    // Back to fit, with a term ending before the date of the check, which the rules refuse.
    dialog->cbResult->setCurrentIndex(0);
    dialog->cbValidUntil->setChecked(true);
    dialog->edValidUntil->setDate(QDate(2026, 1, 1));
    desktop.expectMessage(MessageButton::Ok);
    dialog->findChild<QPushButton *>(QStringLiteral("bOk"))->click();
    EXPECT_TRUE(desktop.messages().back().text.startsWith(QStringLiteral("Срок действия свидетельства (01.01.2026)")));
    ASSERT_EQ(d.verificationDialog(), dialog) << "still open with what was typed";
    // Switching to unfit again drops the term, so OK now passes the rules.
    dialog->cbResult->setCurrentIndex(1);
    dialog->findChild<QPushButton *>(QStringLiteral("bOk"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.twHistory->topLevelItem(0)->text(1), QStringLiteral("не годен"));
    EXPECT_EQ(d.twHistory->topLevelItem(0)->text(3), QString());
    // The schedule row takes the state of its worst unit, so one unfit unit makes it overdue.
    EXPECT_EQ(s.fieldByName(u"DueState").asString(), QStringLiteral("Просрочено")) << "the row is as its worst unit";

    // Delete asks the record grids' question; undo brings the record back.
    desktop.expectMessage(MessageButton::Yes);
    d.bDeleteVerification->click();
    EXPECT_EQ(desktop.messages().back().text, QStringLiteral("Хотите удалить запись?"));
    QCoreApplication::processEvents();
    EXPECT_EQ(d.twHistory->topLevelItemCount(), 1);
    // Undoing the deletion brings the second record back into the history.
    ASSERT_TRUE(w.document().history().undo());
    QCoreApplication::processEvents();
    EXPECT_EQ(d.twHistory->topLevelItemCount(), 2);
    desktop.verifyDone();
    w.hide();
}

// ------------------------------------------------------------------ help

TEST(Help, VersionText)
{
    // The file's version equals the TABULON_VERSION definition.
    EXPECT_EQ(fileVersion(), TABULON_VERSION);
    // A no-break space, U+00A0, follows the word and then an ordinary space comes before the
    // number; an empty version gives an empty text.
    EXPECT_EQ(versionText("1.0.0.9"), QString("Версия") + QChar(0xA0) + " 1.0.0.9");
    EXPECT_EQ(versionText(""), "");
}

TEST(Help, SupportMailKeepsEveryCharacterOfTheClientInTheBody)
{
    struct Case
    {
        const char *status, *body;
    };
    // Double quotes in the body are escaped with a backslash; &, =, ?, # and % pass unchanged once
    // the URL is decoded.
    const Case cases[] = {
        {"", ""},
        {"ООО \"Рога и копыта\"", "ООО \\\"Рога и копыта\\\""},
        {"A & B = C? #1 100%", "A & B = C? #1 100%"},
        {"\"\"", "\\\"\\\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const QUrl url = supportMailUrl(QString::fromUtf8(c.status), "support@example.org", "Версия 1.0.0.9");
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(), "support@example.org");
        const QUrlQuery q(url);
        ASSERT_EQ(q.queryItems().size(), 2) << url.toEncoded().toStdString();
        EXPECT_EQ(q.queryItems()[0].first, "subject");
        EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Tabulon Версия 1.0.0.9");
        EXPECT_EQ(q.queryItems()[1].first, "body");
        EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), QString::fromUtf8(c.body));
    }
    // In the encoded form, & and = in the body are percent-encoded so they do not split the query,
    // and an empty version leaves the subject as "Tabulon " with its trailing space encoded as
    // %20.
    EXPECT_EQ(supportMailUrl("A&B=C", "s@x.org", "").toEncoded(), "mailto:s@x.org?subject=Tabulon%20&body=A%26B%3DC");
}

using HelpMenu = AppTest;

TEST_F(HelpMenu, SupportMailCarriesTheClientOfTheLoadedFolder)
{
    // With nothing loaded, the mail still opens, with an empty body.
    window().TBItem33->trigger();
    ASSERT_EQ(desktop.openedUrls.size(), 1u);
    EXPECT_EQ(QUrlQuery(desktop.openedUrls[0]).queryItemValue("body"), "") << "nothing loaded: an empty body";

    TestFolder folder;
    // The client's name contains a quote, & and =, with CRLF line endings, to test the escaping
    // from a real folder.
    folder.write("config.ini", "[info]\r\nyear=2027\r\nclient=АО \"Завод & К\" = 1\r\n");
    openFolder(folder.path());
    // Status panel 1 shows the client read from config.ini.
    EXPECT_EQ(window().statusText(1), "АО \"Завод & К\" = 1");
    window().TBItem33->trigger();
    ASSERT_EQ(desktop.openedUrls.size(), 2u);
    const QUrl &url = desktop.openedUrls[1];
    EXPECT_EQ(url.path(), supportAddress());
    EXPECT_EQ(QUrlQuery(url).queryItemValue("body", QUrl::FullyDecoded), "АО \\\"Завод & К\\\" = 1");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded), "Tabulon " + versionText());
}

TEST(SupportMail, WithoutAMailProgramTheAddressIsShownToCopy)
{
    // Records the URL through the base class, then reports that no program opened it.
    struct NoMailProgram : ScriptedDesktop
    {
        bool openUrl(const QUrl &url) override
        {
            ScriptedDesktop::openUrl(url);
            return false;
        }
    };
    NoMailProgram desktop;
    // One OK message is expected, showing the address so the user can copy it.
    desktop.expectMessage(MessageButton::Ok);
    writeToSupport(desktop, QStringLiteral("ООО «Тест»"), QStringLiteral("help@example.org"));
    ASSERT_EQ(desktop.openedUrls.size(), 1u);
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(desktop.messages()[0].text.contains(QStringLiteral("help@example.org"))) << desktop.messages()[0].text.toStdString();

    // With a mail program the link is all.
    ScriptedDesktop withMail;
    writeToSupport(withMail, QString(), QStringLiteral("help@example.org"));
    EXPECT_EQ(withMail.openedUrls.size(), 1u);
    EXPECT_TRUE(withMail.messages().empty());
}

TEST_F(HelpMenu, AboutBoxShowsTitleVersionAndIcon)
{
    QString title, text, info;
    bool icon = false;
    int width = 0, titleWidth = 0;
    // Records the about box's texts and sizes while it is open, then accepts it.
    whenModal([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        width = box->width();
        titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
        title = box->windowTitle();
        text = box->text();
        info = box->informativeText();
        icon = !box->iconPixmap().isNull();
        box->accept();
    });
    window().TBItem28->trigger();
    EXPECT_TRUE(title.contains("Графики"));
    EXPECT_EQ(text, "Графики");
    EXPECT_EQ(info, versionText());
    EXPECT_TRUE(icon);
    // The box is more than 100 pixels wider than its title.
    EXPECT_GT(width, titleWidth + 100) << "the caption is read whole beside the title bar's buttons";
}

} // namespace
} // namespace tabulon::test
