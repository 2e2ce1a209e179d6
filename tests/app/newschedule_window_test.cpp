// «Файл» → «Новый график...» as a user meets it: the dialog says what is missing, then the new
// folder is written and opened with the new client's year.
#include "appfixture.h"
#include "app/newscheduledlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace tabulon::test {
namespace {

using NewScheduleWindow = AppTest;

// The demo folder's file list is taken before anything runs, so the last check can show that
// making the new schedule only read the open folder.
TEST_F(NewScheduleWindow, TheDialogSaysWhatIsMissingThenTheNewFolderOpens)
{
    TfmMain &w = openDemo();
    const QString loaded = w.document().folder();
    const auto before = QDir(loaded).entryList(QDir::Files);
    TestFolder out;
    const QString target = out.filePath(QStringLiteral("Новый заказчик"));
    bool seen = false;
    // The dialog checks are registered with whenModal before acFileNew is triggered below, because
    // they act on the dialog only once it is open and modal.
    whenModal([&] {
        auto *dialog = w.findChild<TdlgNewSchedule *>(QStringLiteral("dlgNewSchedule"));
        ASSERT_TRUE(dialog);
        seen = true;
        QPushButton *ok = dialog->buttons()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(dialog->fromOpen()->isChecked()) << "the open folder's catalogues by default";
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(dialog->problem().contains(QStringLiteral("заказчика")));
        dialog->clientEdit()->setText(QStringLiteral("ООО «Новый»"));
        dialog->yearBox()->setValue(2029);
        // A target equal to the open folder keeps OK disabled even with client and year filled in,
        // and the problem names the schedule's own folder.
        dialog->targetEdit()->setText(loaded);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_TRUE(dialog->problem().contains(QStringLiteral("папка этого графика"))) << dialog->problem().toStdString();
        // Typing into the other-catalogues field switches the source to fromOther. The path names
        // a folder that does not exist, so once the target is valid the problem mentions it.
        QTest::keyClicks(dialog->otherCataloguesEdit(), out.filePath(QStringLiteral("missing")));
        EXPECT_TRUE(dialog->fromOther()->isChecked());
        dialog->targetEdit()->setText(target);
        EXPECT_TRUE(dialog->problem().contains(QStringLiteral("missing"))) << dialog->problem().toStdString();
        // Going back to the open folder's catalogues removes the last problem, so OK enables.
        dialog->fromOpen()->setChecked(true);
        EXPECT_TRUE(ok->isEnabled()) << dialog->problem().toStdString();
        ok->click();
    });
    w.acFileNew->trigger();
    ASSERT_TRUE(seen);
    // After OK the window shows the new folder with year 2029 in status panel 0. The schedule
    // starts with no rows, while instruments come from the demo's catalogues.
    EXPECT_EQ(QDir::cleanPath(w.document().folder()), QDir::cleanPath(target));
    EXPECT_EQ(w.statusText(0), QStringLiteral("2029"));
    EXPECT_EQ(w.document().tables().tSchedule.totalRowCount(), 0);
    EXPECT_GT(w.document().tables().tInstruments.totalRowCount(), 0);
    EXPECT_EQ(QDir(loaded).entryList(QDir::Files), before) << "the demo folder was only read";
    desktop.verifyDone();
}

TEST_F(NewScheduleWindow, CancelWritesNothing)
{
    TfmMain &w = openDemo();
    TestFolder out;
    whenModal([&] {
        auto *dialog = w.findChild<TdlgNewSchedule *>(QStringLiteral("dlgNewSchedule"));
        ASSERT_TRUE(dialog);
        dialog->clientEdit()->setText(QStringLiteral("ООО «Новый»"));
        dialog->targetEdit()->setText(out.filePath(QStringLiteral("x")));
        // reject closes the dialog as Отмена does, so neither folder x nor a change of the open
        // folder may follow.
        dialog->reject();
    });
    const QString loaded = w.document().folder();
    w.acFileNew->trigger();
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("x"))));
    EXPECT_EQ(w.document().folder(), loaded);
}

} // namespace
} // namespace tabulon::test
