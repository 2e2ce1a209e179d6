// «Файл» → «Свойства графика...» as a user meets it: the dialog shows the folder's values and says
// what will not do as they are typed; OK changes the status bar, the history and what reports
// print, Ctrl+Z takes it back; a double click on a status panel opens the same dialog, Отмена
// changes nothing.
#include "appfixture.h"
#include "app/historypanel.h"
#include "app/schedulepropertiesdlg.h"
#include "data/changehistory.h"
#include "report/report.h"
#include "report/reporttemplate.h"
#include "schedule/schedulereportsource.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

namespace tabulon::test {
namespace {

struct PropertiesWindow : AppTest
{
    TdlgScheduleProperties *dialog()
    {
        // Finds the dialog by object name and gives null when none is open, which the read-only
        // test relies on.
        return window().findChild<TdlgScheduleProperties *>(QStringLiteral("dlgScheduleProperties"));
    }

    // What the schedule's report prints under its title.
    QString reportClientLine()
    {
        // Builds the schedule list report over the window's current tables and returns the first
        // item on its first page ending in " г.", such as "ООО «Ромашка», 2028 г.". It returns an
        // empty string when no item matches.
        ScheduleReportSource source(window().tables());
        report::Report r;
        r.setDataSource(&source);
        r.setReportTemplate(report::ReportTemplate::scheduleList());
        EXPECT_TRUE(r.PrepareReport());
        for (const auto &item : r.prepared().pages.front().items)
            if (item.text.endsWith(QStringLiteral(" г.")))
                return item.text;
        return {};
    }
};

TEST_F(PropertiesWindow, TheDialogChecksAsTheUserTypesAndOkChangesEverythingUndoTakesItBack)
{
    TfmMain &w = openDemo();
    w.show();
    QApplication::setActiveWindow(&w);
    // Status panel 1 holds the client and panel 0 the year, so these values are the baseline that
    // undo must restore.
    const QString client = w.statusText(1);
    ASSERT_EQ(w.statusText(0), QStringLiteral("2027"));
    ASSERT_EQ(reportClientLine(), client + QStringLiteral(", 2027 г."));
    bool seen = false;
    whenModal([&] {
        TdlgScheduleProperties *d = dialog();
        ASSERT_TRUE(d);
        seen = true;
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Свойства графика"));
        EXPECT_EQ(d->clientEdit()->text(), client);
        EXPECT_EQ(d->yearBox()->value(), 2027);
        QPushButton *ok = d->buttons()->button(QDialogButtonBox::Ok);
        EXPECT_EQ(ok->text(), QStringLiteral("ОК"));
        EXPECT_EQ(d->buttons()->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(d->messageLabel()->text().isEmpty()) << "nothing changed yet";
        // The size hint is taken before any typing, so the last check can show that messages under
        // the fields leave it unchanged.
        const QSize size = d->sizeHint();

        // With the client cleared, OK disables and the label shows exactly the problem text.
        d->clientEdit()->clear();
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_EQ(d->problem(), QStringLiteral("Укажите заказчика."));
        EXPECT_EQ(d->messageLabel()->text(), d->problem());
        d->clientEdit()->insert(QStringLiteral("ООО «Ромашка»"));
        EXPECT_TRUE(ok->isEnabled());
        // 1899 is below the 1900–2999 range that the problem message quotes.
        d->yearBox()->setValue(1899);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(d->problem().contains(QStringLiteral("от 1900 до 2999")));
        d->yearBox()->setValue(2028);
        EXPECT_TRUE(ok->isEnabled()) << d->problem().toStdString();
        // At 2028 the dialog accepts the value but warns that the demo's 420 rows dated before
        // 2028 will be raised to 2028. The warning does not disable OK.
        EXPECT_EQ(d->messageLabel()->text(), QStringLiteral("Строк графика с годом ниже 2028: 420 — их год станет 2028."));
        EXPECT_EQ(d->sizeHint(), size) << "what is said under the fields does not resize the dialog";
        ok->click();
    });
    w.acFileProperties->trigger();
    ASSERT_TRUE(seen);

    EXPECT_EQ(w.statusText(0), QStringLiteral("2028"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("ООО «Ромашка»"));
    EXPECT_EQ(reportClientLine(), QStringLiteral("ООО «Ромашка», 2028 г."));
    EXPECT_TRUE(w.printTitle(*w.dbgData).endsWith(QStringLiteral("на 2028 год — ООО «Ромашка»")));
    EXPECT_TRUE(w.document().isModified());
    w.updateMainActions();
    EXPECT_TRUE(w.acFileSave->isEnabled());
    QListView *list = w.dkHistory->list();
    // Row 1 of the history list is the properties entry. It joins year, client and the count of
    // raised rows into one line.
    EXPECT_EQ(list->model()->index(1, 0).data().toString(),
              QStringLiteral("Свойства графика: год 2028, заказчик ООО «Ромашка»; в 420 строках год поднят до 2028"));

    // Back in the grid, as after any dialog.
    QApplication::setActiveWindow(&w);
    // Focus goes back to the grid so that Ctrl+Z reaches it, and updateMainActions refreshes the
    // undo text before it is checked.
    w.dbgData->setFocus();
    QCoreApplication::processEvents();
    w.updateMainActions();
    EXPECT_EQ(w.acEditUndo->text(), QStringLiteral("&Отменить: свойства графика"));
    // Undo restores year, client and the report line and clears the modified flag. Ctrl+Y then
    // reapplies the change.
    QTest::keyClick(w.dbgData, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.statusText(0), QStringLiteral("2027"));
    EXPECT_EQ(w.statusText(1), client);
    EXPECT_EQ(reportClientLine(), client + QStringLiteral(", 2027 г."));
    EXPECT_FALSE(w.document().isModified());
    w.updateMainActions(); // as the event loop does when it waits
    QTest::keyClick(w.dbgData, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(w.statusText(0), QStringLiteral("2028"));
    EXPECT_EQ(w.statusText(1), QStringLiteral("ООО «Ромашка»"));
    desktop.verifyDone();
}

TEST_F(PropertiesWindow, ADoubleClickOnAStatusPanelOpensItAndCancelChangesNothing)
{
    TfmMain &w = openDemo();
    w.show();
    const QString client = w.statusText(1);
    // StatusPanel1 is the client panel. A double click on it opens the same properties dialog.
    auto *panel = w.StatusBar->findChild<QLabel *>(QStringLiteral("StatusPanel1"));
    ASSERT_TRUE(panel);
    bool seen = false;
    whenModal([&] {
        TdlgScheduleProperties *d = dialog();
        ASSERT_TRUE(d);
        seen = true;
        d->clientEdit()->setText(QStringLiteral("Не будет"));
        d->yearBox()->setValue(2030);
        // Edits followed by Cancel must leave the year, the client, the empty history and the
        // unmodified state as they were.
        d->buttons()->button(QDialogButtonBox::Cancel)->click();
    });
    QTest::mouseDClick(panel, Qt::LeftButton);
    ASSERT_TRUE(seen);
    EXPECT_EQ(w.statusText(0), QStringLiteral("2027"));
    EXPECT_EQ(w.statusText(1), client);
    EXPECT_EQ(w.document().history().count(), 0);
    EXPECT_FALSE(w.document().isModified());
}

TEST_F(PropertiesWindow, AFolderOpenReadOnlyAsksFirstAsAnyEditOfItDoes)
{
    TfmMain &w = openDemo();
    w.document().setReadOnly(true);
    // Answering the read-only prompt with Cancel means the properties dialog never opens, which
    // the callback records through a null dialog().
    desktop.expectMessage(MessageButton::Cancel);
    bool opened = false;
    whenModal([&] { opened = dialog() != nullptr; });
    w.acFileProperties->trigger();
    // Pending events run before the checks, so a dialog shown late would still be seen.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    ASSERT_FALSE(desktop.messages().empty());
    EXPECT_TRUE(desktop.messages().back().text.contains(QStringLiteral("открыта только для чтения")));
    EXPECT_EQ(w.document().history().count(), 0);
    desktop.verifyDone();
}

TEST_F(PropertiesWindow, SavedValuesAreWhatTheFolderOpensWith)
{
    TfmMain &w = openDemo();
    const QString folder = w.document().folder();
    whenModal([&] {
        TdlgScheduleProperties *d = dialog();
        ASSERT_TRUE(d);
        d->clientEdit()->setText(QStringLiteral("АО «Сохранённый»"));
        d->buttons()->button(QDialogButtonBox::Ok)->click();
    });
    w.acFileProperties->trigger();
    w.acFileSave->trigger();
    EXPECT_FALSE(w.document().isModified());
    // main.reset() destroys the window before the folder is reopened, so the values shown come
    // from what was saved. The year stays 2027 because only the client changed.
    main.reset();
    TfmMain &again = openFolder(folder);
    EXPECT_EQ(again.statusText(0), QStringLiteral("2027"));
    EXPECT_EQ(again.statusText(1), QStringLiteral("АО «Сохранённый»"));
    desktop.verifyDone();
}

} // namespace
} // namespace tabulon::test
