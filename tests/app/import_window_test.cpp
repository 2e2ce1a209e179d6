// «Файл» → «Импорт из таблицы...» over the demo folder with the client lists LibreOffice wrote:
// the command's enabling, the window's mapping and preview, the instruments chosen in the
// picker, the rows going in and one undo taking them out again.
#include "appfixture.h"

#include "app/importdlg.h"
#include "app/importinstrumentsdlg.h"
#include "app/importreportdlg.h"
#include "app/instrumentsform.h"
#include "data/changehistory.h"
#include "import/importsettings.h"
#include "memtable/rowstore.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace tabulon::test {
namespace {

using import::ImportField;

const QString kClientXlsx = QStringLiteral(TABULON_SHEET_FIXTURES "/client.xlsx");

template<typename T>
T *shown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

struct ImportWindow : AppTest
{
    // The demo catalogue's id of an instrument by name, type and lower range.
    QString instrumentId(const QString &name, const QString &model, const QString &low = {})
    {
        Table &t = window().tables().tInstruments;
        for (const memtable::RowId row : t.store().naturalOrder())
            if (t.valueOf(row, t.fieldByName(u"instrument_name")).toString() == name
                && t.valueOf(row, t.fieldByName(u"instrument_model")).toString() == model
                && (low.isEmpty() || t.valueOf(row, t.fieldByName(u"low_range")).toString() == low))
                return t.valueOf(row, t.fieldByName(u"instrument_id")).toString();
        ADD_FAILURE() << "no instrument " << name.toStdString();
        return {};
    }
    static QString fate(TdlgImport &d, int row) { return d.tvPreview->item(row, 1)->text(); }
    static void select(QComboBox *box, const QVariant &data)
    {
        const int i = box->findData(data);
        ASSERT_GE(i, 0);
        box->setCurrentIndex(i);
    }
    // Runs work in the import window once it is open, then closes it if work did not.
    void inImportWindow(std::function<void(TdlgImport &)> work, const QString &path = kClientXlsx)
    {
        desktop.expectOpenFile(path);
        bool ran = false;
        whenModal([&] {
            TdlgImport *d = shown<TdlgImport>();
            ASSERT_TRUE(d);
            ran = true;
            work(*d);
            if (d->isVisible())
                d->reject();
        });
        window().acFileImport->trigger();
        EXPECT_TRUE(ran);
    }
};

TEST_F(ImportWindow, CommandNeedsAWritableFolder)
{
    TfmMain &w = window();
    w.updateMainActions();
    EXPECT_FALSE(w.acFileImport->isEnabled());
    EXPECT_EQ(w.mnFile->actions().indexOf(w.acFileImport), w.mnFile->actions().indexOf(w.acFileNew) + 1);
    openDemo();
    w.updateMainActions();
    EXPECT_TRUE(w.acFileImport->isEnabled());
    w.document().setReadOnly(true);
    w.updateMainActions();
    EXPECT_FALSE(w.acFileImport->isEnabled());
    // Triggered all the same (a shortcut set later): nothing is asked.
    w.acFileImport->trigger();
    EXPECT_TRUE(desktop.fileDialogs().empty());
}

// A file the sheet layer cannot read: its message, and the schedule as it was.
TEST_F(ImportWindow, UnreadableFileIsSaidAndNothingChanges)
{
    TfmMain &w = openDemo();
    const int rows = schedule().totalRowCount();
    QFile bad(dir.filePath("список.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("PK\x03\x04 broken", 11);
    bad.close();
    desktop.expectOpenFile(bad.fileName());
    desktop.expectMessage(MessageButton::Ok);
    w.acFileImport->trigger();
    ASSERT_EQ(desktop.messages().size(), 1u);
    EXPECT_TRUE(desktop.messages()[0].text.startsWith(QStringLiteral("Файл «список.xlsx»"))) << desktop.messages()[0].text.toStdString();
    ASSERT_EQ(desktop.fileDialogs().size(), 1u);
    EXPECT_EQ(desktop.fileDialogs()[0].filters.value(0), QStringLiteral("Таблицы (*.xlsx *.ods *.csv *.txt)"));
    EXPECT_EQ(schedule().totalRowCount(), rows);
    EXPECT_EQ(w.document().history().count(), 0);
}

TEST_F(ImportWindow, ProposesTheMappingAndPreviewsWhatEachLineBecomes)
{
    openDemo();
    inImportWindow([&](TdlgImport &d) {
        EXPECT_EQ(d.seHeaderRow->value(), 4);
        EXPECT_EQ(d.fieldBox(1)->currentData().toInt(), int(ImportField::InstrumentName));
        EXPECT_EQ(d.fieldBox(3)->currentText(), QStringLiteral("Заводской номер"));
        EXPECT_EQ(d.fieldBox(5)->currentText(), QStringLiteral("—"));
        EXPECT_EQ(d.cbWork->currentText(), QStringLiteral("Поверка"));
        // The list's lines under its header, as the sheet shows them, and why none goes in yet.
        ASSERT_EQ(d.tvPreview->rowCount(), 4);
        EXPECT_EQ(d.tvPreview->item(0, 0)->text(), QStringLiteral("6"));
        EXPECT_EQ(d.tvPreview->item(0, 2 + 3)->text(), QStringLiteral("0245157"));
        EXPECT_TRUE(fate(d, 0).startsWith(QStringLiteral("пропущена: в справочнике 5 вариантов"))) << fate(d, 0).toStdString();
        EXPECT_EQ(fate(d, 2), QStringLiteral("пустая строка"));
        EXPECT_EQ(d.lbSummary->text(), QStringLiteral("Строк в списке: 3, в график: 0 строк (0 заводских номеров), пропущено: 3"));
        EXPECT_FALSE(d.bImport->isEnabled());
        EXPECT_EQ(d.bInstruments->text(), QStringLiteral("Выбрать приборы... (не найдено: 3)"));

        // A changed combo is planned again after the pause.
        d.fieldBox(1)->setCurrentIndex(d.fieldBox(1)->findData(int(ImportField::None)));
        EXPECT_TRUE(d.refreshPending());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.refreshPending(); }, 2000));
        EXPECT_EQ(d.lbSummary->text(), QStringLiteral("Не указан столбец наименований приборов"));
        EXPECT_EQ(fate(d, 0), QStringLiteral("—"));
        EXPECT_TRUE(d.tvPreview->horizontalHeaderItem(2 + 1)->text().endsWith(QStringLiteral("\n—")));

        // The type's column takes the names: the type's combo says «—» now.
        d.fieldBox(2)->setCurrentIndex(d.fieldBox(2)->findData(int(ImportField::InstrumentName)));
        EXPECT_EQ(d.fieldBox(2)->currentText(), QStringLiteral("Наименование"));
        d.fieldBox(1)->setCurrentIndex(d.fieldBox(1)->findData(int(ImportField::InstrumentName)));
        EXPECT_EQ(d.fieldBox(2)->currentText(), QStringLiteral("—"));

        // The header one row lower: one row of titles, the lines from the next.
        d.seHeaderRow->setValue(5);
        EXPECT_EQ(d.tvPreview->item(0, 0)->text(), QStringLiteral("6"));
        EXPECT_EQ(d.fieldBox(1)->currentText(), QStringLiteral("Наименование"));
    });
    EXPECT_EQ(window().document().history().count(), 0);
}

// A list whose header the program does not know: the row given by the user, the fields by hand.
TEST_F(ImportWindow, HeaderRowAndFieldsGivenByHand)
{
    openDemo();
    QFile csv(dir.filePath("odd.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral("Перечень приборов\n\nПрибор;Марка;Номер;Когда\nМанометр показывающий;МП-60;1234;март\n").toUtf8());
    csv.close();
    inImportWindow(
        [&](TdlgImport &d) {
            EXPECT_EQ(d.seHeaderRow->value(), 0);
            EXPECT_EQ(d.seHeaderRow->text(), QStringLiteral("—"));
            EXPECT_EQ(d.tvPreview->rowCount(), 4) << "the sheet from its top, to find the header in";
            EXPECT_EQ(d.lbSummary->text(), QStringLiteral("В списке не найдена строка заголовков (Наименование, Тип, Заводской номер...)"));

            d.seHeaderRow->setValue(3);
            EXPECT_EQ(d.tvMapping->item(1, 1)->text(), QStringLiteral("Марка"));
            ASSERT_EQ(d.tvPreview->rowCount(), 1);
            EXPECT_EQ(d.tvPreview->item(0, 0)->text(), QStringLiteral("4"));
            for (const auto &[column, field] : {std::pair{0, ImportField::InstrumentName}, {1, ImportField::InstrumentModel},
                                               {2, ImportField::SerialNumber}, {3, ImportField::Month}})
                d.fieldBox(column)->setCurrentIndex(d.fieldBox(column)->findData(int(field)));
            d.refreshNow();
            EXPECT_TRUE(fate(d, 0).startsWith(QStringLiteral("пропущена: в справочнике 3 варианта: прибор «Манометр показывающий МП-60» ("
                                                             "Манометр показывающий МП-60 (кл. 2,5; 0–1 МПа),")))
                << fate(d, 0).toStdString();
        },
        csv.fileName());
}

// Each instrument the catalogue could not decide on, chosen in the picker or left out; the
// preview follows each choice; the lines left out are confirmed by their count; the rows go in,
// the report lists every line, and one undo takes the import away.
TEST_F(ImportWindow, ChosenInstrumentsGoInAndOneUndoTakesThemOut)
{
    TfmMain &w = openDemo();
    Table &s = schedule();
    const int rows = s.totalRowCount();
    const QString manometer = instrumentId(QStringLiteral("Манометр показывающий"), QStringLiteral("МП-100"), QStringLiteral("0"));
    const QString thermometer = instrumentId(QStringLiteral("Термометр ртутный стеклянный лабораторный"), QStringLiteral("ТЛ-2"));
    QStringList pickerTitles;
    QString startedAt, candidate;

    inImportWindow([&](TdlgImport &d) {
        select(d.cbMonth, 4);
        d.refreshNow();
        whenModal([&] {
            auto *step = shown<TdlgImportInstruments>();
            ASSERT_TRUE(step);
            ASSERT_EQ(step->list->topLevelItemCount(), 3);
            EXPECT_EQ(step->list->topLevelItem(0)->text(0), QStringLiteral("Манометр показывающий МП-100 — 1 строка"));
            EXPECT_EQ(step->list->topLevelItem(0)->childCount(), 5);
            EXPECT_EQ(step->list->topLevelItem(1)->text(1), QStringLiteral("не найден"));

            // The manometer: OK in the picker takes the instrument shown.
            whenModal([&] {
                TfmInstruments *p = w.fmInstruments();
                ASSERT_TRUE(p && p->isVisible());
                pickerTitles << p->windowTitle();
                startedAt = p->chosenInstrumentId().toString();
                p->showInstrument(manometer);
                p->bOk->click();
            });
            // Opened from the second candidate's line: the picker starts there.
            step->list->setCurrentItem(step->list->topLevelItem(0)->child(1));
            candidate = step->list->topLevelItem(0)->child(1)->data(1, Qt::UserRole).toString();
            step->pick(0);
            EXPECT_EQ(fate(d, 0), QStringLiteral("новая строка графика № 1")) << "the preview follows at once";

            // The thermometer in the picker; the scales left out.
            whenModal([&] {
                TfmInstruments *p = w.fmInstruments();
                ASSERT_TRUE(p && p->isVisible());
                pickerTitles << p->windowTitle();
                p->showInstrument(thermometer);
                p->bOk->click();
            });
            step->list->setCurrentItem(step->list->topLevelItem(1));
            step->pick(1);
            step->leaveOut(2);
            EXPECT_EQ(step->list->topLevelItem(2)->text(2), QStringLiteral("не вносить"));
            step->accept();
        });
        d.chooseInstruments();

        EXPECT_EQ(fate(d, 1), QStringLiteral("новая строка графика № 2"));
        EXPECT_TRUE(fate(d, 3).contains(QStringLiteral("оставлен без выбора"))) << fate(d, 3).toStdString();
        EXPECT_EQ(d.lbSummary->text(), QStringLiteral("Строк в списке: 3, в график: 2 строки (2 заводских номера), пропущено: 1"));
        EXPECT_EQ(d.bInstruments->text(), QStringLiteral("Выбрать приборы..."));

        // One line stays out: said by its count, and «Вернуться» changes nothing.
        desktop.expectMessage(MessageButton::No);
        d.importRows();
        ASSERT_EQ(desktop.messages().size(), 1u);
        EXPECT_TRUE(desktop.messages()[0].text.startsWith(QStringLiteral("Не войдут в график: 1 строка списка.")))
            << desktop.messages()[0].text.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(s.totalRowCount(), rows);

        desktop.expectMessage(MessageButton::Yes);
        d.importRows();
        EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(pickerTitles.size(), 2);
    EXPECT_EQ(pickerTitles[0], QStringLiteral("Приборы — выберите прибор для «Манометр показывающий МП-100»"));
    EXPECT_EQ(w.fmInstruments()->windowTitle(), QStringLiteral("Приборы"));
    EXPECT_FALSE(candidate.isEmpty());
    EXPECT_EQ(startedAt, candidate);

    EXPECT_EQ(s.totalRowCount(), rows + 2);
    ChangeHistory &history = w.document().history();
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.step(0).text(), QStringLiteral("Импорт из client.xlsx: 2 строки"));

    auto *report = shown<TdlgImportReport>();
    ASSERT_TRUE(report);
    const QStringList lines = report->memo->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    // The command line's words for each line, and the instrument it became.
    EXPECT_EQ(lines[0], QStringLiteral("строка 6: добавлена в строку графика 1 — Манометр показывающий МП-100 (кл. 1,5; 0–1 МПа), "
                                       "апрель (в списке: Манометр показывающий МП-100)"));
    EXPECT_EQ(lines[2], QStringLiteral("строка 8: пропущена — пустая строка"));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("строка 9: пропущена — прибор «Весы электронные ВЭ-15»")));
    report->close();

    // The mapping is kept for the next list of this shape.
    import::ImportSettings settings(registry);
    EXPECT_TRUE(settings.lastFolder().endsWith(QStringLiteral("fixtures")));

    // «Правка» → «Отменить» in the main window: the whole import in one step.
    w.show();
    QApplication::setActiveWindow(&w);
    w.dbgData->setFocus();
    QCoreApplication::processEvents();
    w.updateMainActions();
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: импорт из client.xlsx"));
    w.acEditUndo->trigger();
    EXPECT_EQ(s.totalRowCount(), rows);
    EXPECT_FALSE(w.document().isModified());
}

// Rows the rules refuse: their list, the window stays open, nothing is changed.
TEST_F(ImportWindow, RefusedRowsAreListedAndNothingChanges)
{
    TfmMain &w = openDemo();
    const int rows = schedule().totalRowCount();
    inImportWindow([&](TdlgImport &d) {
        select(d.cbMonth, 1);
        d.refreshNow();
        whenModal([&] {
            auto *step = shown<TdlgImportInstruments>();
            ASSERT_TRUE(step);
            // The demo schedule holds «Угломер с нониусом» in January in Цех № 1 already.
            whenModal([&] {
                w.fmInstruments()->showInstrument(w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"instrument_id")));
                w.fmInstruments()->bOk->click();
            });
            step->pick(0);
            step->leaveOut(1);
            step->leaveOut(2);
            step->accept();
        });
        select(d.cbDepartment, w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"client_branch_id")).toString());
        select(d.cbMaintenance, w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"maintenance_type_id")).toString());
        select(d.cbPlace, w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"service_place_id")).toString());
        select(d.cbCategory, w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"si_category_id")).toString());
        select(d.cbWork, w.tables().tSchedule.valueAt(0, w.tables().tSchedule.fieldByName(u"service_id")).toString());
        d.chooseInstruments();
        desktop.expectMessage(MessageButton::Yes); // two lines left out
        d.importRows();
        EXPECT_TRUE(d.isVisible());
        auto *refusals = d.findChild<TdlgImportRefusals *>();
        ASSERT_TRUE(refusals && refusals->isVisible());
        EXPECT_TRUE(refusals->memo->toPlainText().startsWith(QStringLiteral("Строка списка 6 (январь): Дублирование записей")))
            << refusals->memo->toPlainText().toStdString();
    });
    // One question, no box of the rules.
    EXPECT_EQ(desktop.messages().size(), 1u);
    EXPECT_EQ(schedule().totalRowCount(), rows);
    EXPECT_EQ(w.document().history().count(), 0);
    EXPECT_FALSE(shown<TdlgImportReport>());
}

} // namespace
} // namespace tabulon::test
