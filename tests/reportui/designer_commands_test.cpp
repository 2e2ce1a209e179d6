// The designer's file commands and keys through a scripted host: where Save As and Open start,
// what closing without saving leaves to print, the keys the main window has too (Ctrl+Y, F5),
// the clipboard from the band list, the field chooser in Russian with each function's syntax.
#include "scriptedreporthost.h"
#include "reportfixture.h"
#include "reportui/designerscene.h"
#include "reportui/designerview.h"
#include "reportui/designerwindow.h"
#include "reportui/fieldchooser.h"
#include "reportui/propertypanel.h"
#include "report/report.h"
#include "report/reporthost.h"
#include "data/systemerror.h"
#include "support/faultyfilesystem.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGraphicsTextItem>
#include <QMimeData>
#include <QListWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <cerrno>
#include <deque>

using namespace tabulon;
using namespace tabulon::report;

namespace {

using test::ScriptedHost;

// Each test gets its own temporary folder, scripted host, report and designer window; the window
// is built last, from a report that already has its data source, host and file name.
struct DesignerCommands : test::ReportFixture
{
    test::TestFolder reports;
    // Tests queue dialog answers in host.answers and chosen paths in host.files; the host records
    // where each file dialog started in host.offered, shown errors in host.errors and asked
    // questions in host.questions.
    ScriptedHost host;
    Report report;
    std::unique_ptr<DesignerWindow> designer;

    void SetUp() override
    {
        test::ReportFixture::SetUp();
        host.folder = reports.path();
        report.setDataSource(&source);
        report.setHost(&host);
        // "Untitled" is the name of a report never saved; the first test expects the window title
        // to show a Russian new-report name instead of it.
        report.SetFileName(QStringLiteral("Untitled"));
        designer = std::make_unique<DesignerWindow>(report);
    }
    void TearDown() override
    {
        // Marking the model saved first means destroying the window asks no question that would
        // need a queued answer.
        if (designer)
            designer->model().setSaved();
        designer.reset();
        // Both queues must be empty: a leftover answer or file name means a test scripted a dialog
        // that never opened.
        EXPECT_TRUE(host.answers.empty());
        EXPECT_TRUE(host.files.empty());
        test::ReportFixture::TearDown();
    }
    DesignerModel &model() { return designer->model(); }
    DesignerScene &scene() { return *designer->scene(); }
    // Index of the MasterData band, where the tests put their objects.
    int list() { return model().reportTemplate().bandIndex(BandKind::MasterData); }
    // Focus goes to the view so simulated keys reach the designer's shortcuts; a failed ASSERT
    // here returns only from this helper, not from the test.
    void show()
    {
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        designer->activateWindow();
        designer->view()->setFocus();
    }
};

// Runs then on the next modal window that opens (and closes it when then leaves it open).
void whenModal(std::function<void(QWidget *)> then)
{
    // A zero-delay timer fires only once the event loop runs, which is inside the modal loop of
    // the call made right after whenModal; polling up to 100 times at 20 ms skips the designer
    // itself, since it can be the active modal widget.
    QTimer::singleShot(0, [then] {
        QWidget *w = QApplication::activeModalWidget();
        for (int i = 0; i < 100 && (!w || qobject_cast<DesignerWindow *>(w)); ++i) {
            QTest::qWait(20);
            w = QApplication::activeModalWidget();
        }
        // On failure this returns from the lambda only, so then is not called.
        ASSERT_TRUE(w && !qobject_cast<DesignerWindow *>(w)) << "no modal window opened";
        then(w);
        // Closing the still-open window ends its modal loop, so the call that opened it returns.
        if (w->isVisible())
            w->close();
    });
}

} // namespace

TEST_F(DesignerCommands, ANewReportIsOfferedInTheTemplateFolderUnderARussianName)
{
    EXPECT_TRUE(designer->windowTitle().contains(QStringLiteral("Новый отчёт"))) << designer->windowTitle().toStdString();
    EXPECT_FALSE(designer->windowTitle().contains(QStringLiteral("Untitled")));

    const QString path = reports.filePath("Поверка по цехам.frf");
    host.files.push_back(path);
    ASSERT_TRUE(designer->save());
    // The first save of a new report offers "Новый отчёт.frf" in the host's folder.
    EXPECT_EQ(host.offered, QStringList({QDir(reports.path()).filePath(QStringLiteral("Новый отчёт.frf"))}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(report.FileName(), path);
    EXPECT_TRUE(designer->windowTitle().contains(QStringLiteral("Поверка по цехам.frf")));

    // A saved template is offered under its own name in its own folder; Open starts there too.
    host.files.push_back(QString());
    EXPECT_FALSE(designer->saveAs());
    host.files.push_back(QString());
    EXPECT_FALSE(designer->openReport());
    EXPECT_EQ(host.offered.mid(1), QStringList({path, reports.path()}));
}

TEST_F(DesignerCommands, ASaveOntoAFullDiskSaysWhyAndKeepsTheOldTemplateAndTheChange)
{
    const QString path = reports.filePath("Поверка.frf");
    host.files.push_back(path);
    ASSERT_TRUE(designer->save());
    const QByteArray saved = reports.readBytes("Поверка.frf");
    model().addObject(list(), ReportObject::textBox(QRectF(0, 0, 20, 5), QStringLiteral("новое")));
    ASSERT_TRUE(model().isModified());

    test::FaultyFileSystem full;
    // The limited free space makes the save fail with ENOSPC, whose system text and the path must
    // both appear in the single error.
    full.setSpace(100);
    report.setFileSystem(&full);
    EXPECT_FALSE(designer->save());
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].contains(systemErrorText(ENOSPC))) << host.errors[0].toStdString();
    EXPECT_TRUE(host.errors[0].contains(path)) << host.errors[0].toStdString();
    EXPECT_EQ(reports.readBytes("Поверка.frf"), saved);
    // Exactly one file in the folder: the old template, with no temporary file left beside it.
    EXPECT_EQ(reports.snapshot().size(), 1u) << "a temporary file was left behind";
    EXPECT_TRUE(model().isModified()) << "the change must wait for a save that works";
    // The report is pointed away from the local file system before that object goes out of scope.
    report.setFileSystem(nullptr);
}

TEST_F(DesignerCommands, ClosingWithoutSavingLeavesNothingOfTheChangeToPrint)
{
    const ReportTemplate before = report.reportTemplate();
    // No closes and discards the change; Cancel keeps the window open with the change.
    const struct
    {
        ReportHost::Answer answer;
        bool closed;
    } cases[] = {
        {ReportHost::Answer::No, true},
        {ReportHost::Answer::Cancel, false},
    };
    for (const auto &c : cases) {
        // Each case starts from the same template and a new window; the assignment destroys the
        // previous case's window.
        report.setReportTemplate(before);
        designer = std::make_unique<DesignerWindow>(report);
        show();
        model().addObject(list(), ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("черновик")));
        // The empty action just lets whenModal close the preview so preview() returns.
        whenModal([](QWidget *) {}); // the preview
        designer->preview(); // previewing hands the template over for the moment only
        // The answer to the unsaved-changes question that close() asks.
        host.answers.push_back(c.answer);
        designer->close();
        EXPECT_EQ(designer->isVisible(), !c.closed) << int(c.answer);
        if (c.closed) {
            EXPECT_EQ(report.reportTemplate(), before) << "the discarded change is not printed";
        }
        // Each close asks exactly once; clearing keeps the count per case.
        EXPECT_EQ(host.questions.size(), 1);
        host.questions.clear();
    }
}

TEST_F(DesignerCommands, RedoTakesCtrlYAndPreviewF5AsInTheMainWindow)
{
    show();
    model().addObject(list(), ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("т")));
    model().undoStack()->undo();
    ASSERT_TRUE(model().band(list())->objects.empty());
    QTest::keyClick(designer->view(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(model().band(list())->objects.size(), 1u) << "Ctrl+Y redoes";
    QTest::keyClick(designer->view(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z undoes the redone object, Ctrl+Shift+Z must bring it back.
    QTest::keyClick(designer->view(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model().band(list())->objects.size(), 1u) << "Ctrl+Shift+Z still redoes";

    // Both F5 and Ctrl+P must open the preview window.
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_F5), QKeyCombination(Qt::ControlModifier, Qt::Key_P)}) {
        designer->activateWindow(); // back from the preview of the key before
        // The previous key's preview took activation; waits up to 50 × 10 ms for the designer to
        // be active again.
        for (int i = 0; i < 50 && !designer->isActiveWindow(); ++i)
            QTest::qWait(10);
        QString opened;
        whenModal([&](QWidget *w) { opened = w->metaObject()->className(); });
        QTest::keyClick(designer->view(), key.key(), key.keyboardModifiers());
        // The class name recorded inside whenModal identifies which modal window opened.
        EXPECT_EQ(opened, QStringLiteral("tabulon::report::PreviewWindow")) << key.toCombined();
    }
}

TEST_F(DesignerCommands, TheClipboardKeysWorkFromTheBandList)
{
    show();
    const int band = list();
    model().addObject(band, ReportObject::textBox(QRectF(0, 0, 30, 5), QStringLiteral("копия")));
    scene().selectObjects({{band, 0}});
    // Keys go to the band list, not the view, yet copy and paste still act on the selected
    // objects.
    designer->bandList()->setFocus();
    QTest::keyClick(designer->bandList(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QLatin1String(kObjectsMimeType)));
    QTest::keyClick(designer->bandList(), Qt::Key_V, Qt::ControlModifier);
    // The pasted copy is appended after the original, at index 1.
    ASSERT_EQ(model().band(band)->objects.size(), 2u);
    EXPECT_EQ(model().band(band)->objects[1].text, QStringLiteral("копия"));
}

TEST_F(DesignerCommands, TheChooserInsertsAFunctionWhereTheCursorIs)
{
    show();
    const int band = list();
    model().addObject(band, ReportObject::textBox(QRectF(0, 0, 60, 5), QStringLiteral("Всего: шт.")));
    scene().selectObjects({{band, 0}});
    // The user puts the cursor after "Всего: " in the inspector's text, then takes the chooser.
    PanelTextEdit *text = designer->panel()->textEdit();
    text->setFocus();
    QTextCursor c = text->textCursor();
    // Position 7 is just after "Всего: " (six letters and a space).
    c.setPosition(7);
    text->setTextCursor(c);
    auto choose = [&] {
        whenModal([](QWidget *w) {
            auto *chooser = qobject_cast<FieldChooser *>(w);
            ASSERT_TRUE(chooser);
            // The chooser's tree item for the COUNT function is made current before accepting, as
            // a user's click would.
            chooser->tree()->setCurrentItem(chooser->tree()->itemFor(QStringLiteral("[COUNT()]")));
            chooser->accept();
        });
        designer->chooseField();
    };
    choose();
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [COUNT()]шт."));

    // A text box just chosen, its text not clicked into: after the text, not before it.
    model().undoStack()->undo();
    // Deselecting and reselecting drops the inspector cursor set earlier, so the insertion falls
    // back to the end of the text.
    scene().selectNothing();
    scene().selectObjects({{band, 0}});
    choose();
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: шт.[COUNT()]"));

    // And in a text edited in place on the drawing.
    model().undoStack()->undo();
    // Opens the in-place editor on the drawing; its cursor, not the inspector's, then decides
    // where the function goes.
    ASSERT_TRUE(scene().beginEdit());
    QTextCursor e = scene().editor()->textCursor();
    e.setPosition(7);
    scene().editor()->setTextCursor(e);
    choose();
    // The inserted text reaches the model only when the edit is committed.
    scene().commitEdit();
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [COUNT()]шт."));
}

TEST_F(DesignerCommands, FieldsAndBandsAreNamedInRussian)
{
    FieldTree *tree = designer->fieldTree();
    const struct
    {
        // Each reference is paired with the Russian caption the field tree shows in column 0;
        // column 1 must show the reference itself.
        const char *reference, *caption;
    } cases[] = {
        {"[Data.\"schedule_month\"]", "М-ц"},
        {"[Data.\"InstrumentName\"]", "Прибор: Наименование"},
        {"[Data.\"maintenance_type_id\"]", "Сфера ГМК (код)"},
        {"[COUNT()]", "Число строк списка (по группе, странице или отчёту)"},
    };
    for (const auto &c : cases) {
        QTreeWidgetItem *item = tree->itemFor(QString::fromUtf8(c.reference));
        ASSERT_TRUE(item) << c.reference;
        EXPECT_EQ(item->text(0), QString::fromUtf8(c.caption)) << c.reference;
        EXPECT_EQ(item->text(1), QString::fromUtf8(c.reference)) << "what the text gets, beside it";
    }
    // Data fields sit under the "График" parent item.
    EXPECT_EQ(tree->itemFor(QStringLiteral("[Data.\"schedule_month\"]"))->parent()->text(0), QStringLiteral("График"));

    // A group on the month field; its header caption shows group number 1 and the condition by its
    // Russian caption.
    const int group = model().addGroup(QStringLiteral("[Data.\"schedule_month\"]"));
    ASSERT_GE(group, 0);
    QStringList captions;
    // Captions are compared trimmed, so any surrounding whitespace in the list items does not
    // matter.
    for (int i = 0; i < designer->bandList()->count(); ++i)
        captions << designer->bandList()->item(i)->text().trimmed();
    EXPECT_TRUE(captions.contains(QStringLiteral("%1 1: [График: М-ц]").arg(bandKindTitle(BandKind::GroupHeader))))
        << captions.join(u'\n').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("%1: График").arg(bandKindTitle(BandKind::MasterData))))
        << captions.join(u'\n').toStdString();
}

TEST_F(DesignerCommands, ThePageDialogIsWideEnoughForItsCaption)
{
    int width = 0, needed = 0;
    // The action closes the dialog itself, so whenModal's own close is skipped.
    whenModal([&](QWidget *w) {
        width = w->width();
        needed = QFontMetrics(w->font()).horizontalAdvance(w->windowTitle());
        w->close();
    });
    designer->pageSetup();
    // The dialog must be wider than its title text by more than 100 pixels.
    EXPECT_GT(width, needed + 100);
}
