// The designer window as the user works it: the clipboard between two designers, the inspector
// on several objects, in-place text editing and field insertion, groups from the band list, the
// mouse on the drawing (rubber band, dragging on the grid, drawing a text) and the toolbars at the
// window's default size; and a small report built from an empty one by these commands alone.
#include "reportfixture.h"
#include "fakedata.h"
#include "reportui/designerscene.h"
#include "reportui/designerview.h"
#include "reportui/designerwindow.h"
#include "report/templatefile.h"
#include "reportui/fieldchooser.h"
#include "reportui/propertypanel.h"
#include "report/report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QTimer>

using namespace tabulon;
using namespace tabulon::report;

namespace {

struct DesignerWindowTest : test::ReportFixture
{
    Report report;
    std::unique_ptr<DesignerWindow> designer;

    void SetUp() override
    {
        test::ReportFixture::SetUp();
        report.setDataSource(&source);
        report.SetFileName(QStringLiteral("Untitled"));
        designer = std::make_unique<DesignerWindow>(report);
    }
    void TearDown() override
    {
        if (designer)
            designer->model().setSaved(); // closing asks nothing
        designer.reset();
        test::ReportFixture::TearDown();
    }
    DesignerModel &model() { return designer->model(); }
    DesignerScene &scene() { return *designer->scene(); }
    int list() { return model().reportTemplate().bandIndex(BandKind::MasterData); }
    int add(int band, QRectF r, const QString &text = QStringLiteral("т"))
    {
        return model().addObject(band, ReportObject::textBox(r, text));
    }
    void show()
    {
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer.get()));
        designer->activateWindow();
        designer->view()->setFocus();
    }
    // Where a point of a band (mm, band coordinates) is on the view's viewport.
    QPoint at(int band, QPointF mm)
    {
        return designer->view()->mapFromScene(mm + QPointF(0, scene().bandTop(band)));
    }
    // A drag with the left button on the view: pressed at from, moved through via, released at to.
    void drag(QPoint from, QPoint via, QPoint to)
    {
        QWidget *vp = designer->view()->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        QTest::mouseMove(vp, via);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    }
};

} // namespace

TEST_F(DesignerWindowTest, ObjectsCopiedInOneDesignerPasteIntoAnother)
{
    const int band = list();
    add(band, QRectF(10, 0, 30, 5), QStringLiteral("[Data.\"InstrumentName\"]"));
    add(band, QRectF(50, 0, 20, 5), QStringLiteral("шт."));
    scene().selectAll();
    designer->copy();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QLatin1String(kObjectsMimeType)));
    EXPECT_EQ(data->text(), QStringLiteral("[Data.\"InstrumentName\"]\nшт."));

    Report other;
    other.setDataSource(&source);
    DesignerWindow second(other);
    const int footer = second.model().reportTemplate().bandIndex(BandKind::PageFooter);
    second.scene()->selectBand(footer);
    second.paste();
    const Band *b = second.model().band(footer);
    ASSERT_EQ(b->objects.size(), 2u);
    EXPECT_EQ(b->objects[0].text, QStringLiteral("[Data.\"InstrumentName\"]"));
    EXPECT_EQ(b->objects[1].rect, QRectF(50, 0, 20, 5));
    EXPECT_EQ(second.scene()->selectedObjects(), QList<ObjectRef>({{footer, 0}, {footer, 1}}));
    // Pasted again: beside the first copy, never over it.
    second.paste();
    EXPECT_EQ(second.model().band(footer)->objects[2].rect, QRectF(70, 0, 30, 5));
    second.model().undoStack()->undo();
    second.model().undoStack()->undo();
    EXPECT_TRUE(second.model().band(footer)->objects.empty());
    second.model().setSaved();

    // Cut takes them away in one step; paste puts them back where the user clicked last.
    const ReportTemplate before = model().reportTemplate();
    scene().selectAll();
    designer->cut();
    EXPECT_TRUE(model().band(band)->objects.empty());
    EXPECT_EQ(model().undoStack()->undoText(), QStringLiteral("Вырезать"));
    model().undoStack()->undo();
    EXPECT_EQ(model().reportTemplate(), before);

    // Text copied from elsewhere becomes a text box.
    QApplication::clipboard()->setText(QStringLiteral("Поверитель"));
    scene().selectBand(0);
    designer->paste();
    ASSERT_EQ(model().band(0)->objects.size(), 1u);
    EXPECT_EQ(model().band(0)->objects[0].text, QStringLiteral("Поверитель"));
}

TEST_F(DesignerWindowTest, TheInspectorEditsEverySelectedObjectInOneStep)
{
    const int band = list();
    add(band, QRectF(0, 0, 30, 5));
    add(band, QRectF(40, 0, 30, 5));
    ReportObject bold = *model().object({band, 1});
    bold.font.bold = true;
    bold.font.size = 12;
    model().changeObject({band, 1}, bold, "x");
    model().addObject(band, ReportObject::line(QPointF(0, 5), QPointF(100, 5)));
    PropertyPanel *panel = designer->panel();

    scene().selectObjects({{band, 0}, {band, 1}, {band, 2}});
    EXPECT_EQ(panel->boldBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(panel->fontSizeBox()->text().trimmed(), QString()); // 10 and 12: blank
    const int steps = model().undoStack()->count();
    panel->boldBox()->click();
    EXPECT_TRUE(model().object({band, 0})->font.bold);
    EXPECT_TRUE(model().object({band, 1})->font.bold);
    EXPECT_EQ(model().object({band, 1})->font.size, 12); // what was not edited stays
    EXPECT_EQ(panel->boldBox()->checkState(), Qt::Checked);
    panel->fontSizeBox()->setValue(9);
    EXPECT_EQ(model().object({band, 0})->font.size, 9);
    EXPECT_EQ(model().object({band, 1})->font.size, 9);
    EXPECT_EQ(model().undoStack()->count(), steps + 2);
    model().undoStack()->undo();
    model().undoStack()->undo();
    EXPECT_FALSE(model().object({band, 0})->font.bold);
    EXPECT_TRUE(model().object({band, 1})->font.bold);
    EXPECT_EQ(model().object({band, 2})->kind, ObjectKind::Line);
}

TEST_F(DesignerWindowTest, GroupsFromTheBandListWithTheirConditionAndOptions)
{
    show();
    designer->addGroup();
    const int header = scene().currentBand();
    ASSERT_EQ(model().band(header)->kind, BandKind::GroupHeader);
    EXPECT_EQ(designer->bandList()->count(), 5);
    EXPECT_EQ(designer->bandList()->currentRow(), header);
    QLineEdit *condition = designer->panel()->conditionEdit();
    EXPECT_TRUE(condition->isEnabled());
    // Typed and finished with Enter.
    QTest::keyClicks(condition, "[Data.\"mt_id\"]");
    QTest::keyClick(condition, Qt::Key_Return);
    EXPECT_EQ(model().band(header)->condition, QStringLiteral("[Data.\"mt_id\"]"));
    // The list names the condition in captions.
    EXPECT_TRUE(designer->bandList()->item(header)->text().contains(QStringLiteral("[График: Вид измерений (код)]")))
        << designer->bandList()->item(header)->text().toStdString();

    // Choosing a band in the list chooses it in the drawing.
    const int footer = model().reportTemplate().groupFooterIndex(0);
    designer->bandList()->setCurrentRow(footer);
    EXPECT_EQ(scene().currentBand(), footer);
    EXPECT_FALSE(designer->panel()->conditionEdit()->isEnabled());
    designer->bandList()->setCurrentRow(header);
    designer->removeSelectedBand();
    EXPECT_EQ(model().reportTemplate().groupCount(), 0);
    EXPECT_EQ(model().bandCount(), 3);
    EXPECT_EQ(designer->bandList()->count(), 3);
    model().undoStack()->undo();
    EXPECT_EQ(model().bandCount(), 5);
}

TEST_F(DesignerWindowTest, AGroupMovedToTheDetailListStandsNextToItAndStaysChosen)
{
    show();
    model().addBand(BandKind::DetailData);
    designer->addGroup();
    const int group = model().band(scene().currentBand())->group;
    QComboBox *list = designer->panel()->groupListBox();
    ASSERT_TRUE(list->isEnabled());
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    const ReportTemplate &t = model().reportTemplate();
    const int header = t.groupHeaderIndex(group);
    EXPECT_EQ(t.bands[size_t(header)].list, 1);
    EXPECT_EQ(t.bands[size_t(header + 1)].kind, BandKind::DetailData);
    EXPECT_EQ(scene().currentBand(), header);
    model().undoStack()->undo();
    EXPECT_EQ(model().reportTemplate().bands[size_t(model().reportTemplate().groupHeaderIndex(group))].list, 0);
}

TEST_F(DesignerWindowTest, TextIsEditedInPlaceAndFieldsGoWhereTheCursorIs)
{
    show();
    const int band = list();
    add(band, QRectF(0, 0, 60, 5), QStringLiteral("Всего: шт."));
    scene().selectObjects({{band, 0}});
    const int steps = model().undoStack()->count();

    // Enter starts editing and opens no field chooser.
    QTimer::singleShot(200, [] {
        if (QWidget *w = QApplication::activeModalWidget(); w && qobject_cast<FieldChooser *>(w))
            w->close();
    });
    QTest::keyClick(designer->view(), Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), designer.get());
    ASSERT_TRUE(scene().isEditing());
    QGraphicsTextItem *editor = scene().editor();
    // The text starts chosen whole: typing replaces it, Enter starts a new line.
    QTest::keyClicks(designer->view(), "Total:");
    QTest::keyClick(designer->view(), Qt::Key_Return);
    QTest::keyClicks(designer->view(), " pcs");
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Total:\n pcs"));
    editor->setPlainText(QStringLiteral("Всего: шт."));
    QTextCursor c = editor->textCursor();
    c.setPosition(7); // after "Всего: "
    editor->setTextCursor(c);
    designer->fieldTree()->setCurrentItem(designer->fieldTree()->itemFor(QStringLiteral("[Data.\"count_perfect\"]")));
    Q_EMIT designer->fieldTree()->chosen(designer->fieldTree()->reference());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Всего: [Data.\"count_perfect\"]шт."));
    EXPECT_EQ(model().undoStack()->count(), steps); // nothing kept yet
    QTest::keyClick(designer->view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(scene().isEditing());
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [Data.\"count_perfect\"]шт."));
    EXPECT_EQ(model().undoStack()->count(), steps + 1);

    // Esc drops what was typed.
    ASSERT_TRUE(scene().beginEdit());
    scene().editor()->setPlainText(QStringLiteral("другое"));
    QTest::keyClick(designer->view(), Qt::Key_Escape);
    EXPECT_FALSE(scene().isEditing());
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [Data.\"count_perfect\"]шт."));
    EXPECT_EQ(model().undoStack()->count(), steps + 1);
    EXPECT_TRUE(designer->isVisible()); // Esc in the editor does not close the designer

    // Clicking elsewhere keeps the text.
    ASSERT_TRUE(scene().beginEdit());
    scene().editor()->setPlainText(QStringLiteral("Итого"));
    QTest::mouseClick(designer->view()->viewport(), Qt::LeftButton, {}, at(band, QPointF(150, 3)));
    EXPECT_FALSE(scene().isEditing());
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Итого"));
    model().undoStack()->undo();
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [Data.\"count_perfect\"]шт."));

    // Without an editor in the drawing, a field goes into the inspector's text at its cursor.
    scene().selectObjects({{band, 0}});
    PanelTextEdit *text = designer->panel()->textEdit();
    QTextCursor pc = text->textCursor();
    pc.setPosition(0);
    text->setTextCursor(pc);
    ASSERT_TRUE(designer->insertField(QStringLiteral("[tSetup.\"year\"]")));
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("[tSetup.\"year\"]Всего: [Data.\"count_perfect\"]шт."));
    model().undoStack()->undo();
    EXPECT_EQ(model().object({band, 0})->text, QStringLiteral("Всего: [Data.\"count_perfect\"]шт."));

    // With a band chosen and no text, a field becomes a text box of its own where the band was
    // clicked last.
    scene().selectBand(band);
    ASSERT_TRUE(designer->insertField(QStringLiteral("[Data.\"InstrumentName\"]")));
    ASSERT_EQ(model().band(band)->objects.size(), 2u);
    EXPECT_EQ(model().object({band, 1})->text, QStringLiteral("[Data.\"InstrumentName\"]"));
    EXPECT_EQ(model().object({band, 1})->rect.topLeft(), QPointF(150, 3));
    scene().selectNothing();
    EXPECT_FALSE(designer->insertField(QStringLiteral("[PAGE#]")));
}

TEST_F(DesignerWindowTest, TheFieldTreeListsFieldsVariablesAndFunctions)
{
    FieldTree *tree = designer->fieldTree();
    QTreeWidgetItem *field = tree->itemFor(QStringLiteral("[Data.\"InstrumentName\"]"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->parent()->text(0), QStringLiteral("График"));
    EXPECT_EQ(field->text(0), QStringLiteral("Прибор: Наименование"));
    QStringList variables;
    const auto found = tree->findItems(QStringLiteral("Переменные"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    for (int i = 0; i < found[0]->childCount(); ++i)
        variables << found[0]->child(i)->data(0, Qt::UserRole).toString();
    EXPECT_EQ(variables, QStringList({"[PAGE#]", "[TOTALPAGES]", "[DATE]", "[LINE#]", "[ROW#]", "[tSetup.\"year\"]", "[tSetup.\"client_name\"]"}));
    QTreeWidgetItem *iif = tree->itemFor(QStringLiteral("[IIF(<условие>; <если да>; <если нет>)]"));
    ASSERT_TRUE(iif);
    EXPECT_EQ(iif->parent()->text(0), QStringLiteral("Функции"));
    EXPECT_FALSE(iif->toolTip(1).isEmpty());
    EXPECT_EQ(iif->text(1), QStringLiteral("[IIF(<условие>; <если да>; <если нет>)]")); // the syntax beside what it does
}

TEST_F(DesignerWindowTest, ArrowKeysMoveAndResizeTheSelection)
{
    show();
    const int band = list();
    add(band, QRectF(10, 1, 20, 4));
    add(band, QRectF(40, 1, 20, 4));
    scene().selectAll();
    struct Case { int key; Qt::KeyboardModifiers mods; QRectF first; };
    const Case cases[] = {
        {Qt::Key_Right, {}, QRectF(11, 1, 20, 4)},
        {Qt::Key_Left, Qt::ControlModifier, QRectF(10.9, 1, 20, 4)},
        {Qt::Key_Down, Qt::ShiftModifier, QRectF(10.9, 1, 20, 5)},
        {Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, QRectF(10.9, 1, 19.9, 5)},
        {Qt::Key_Up, {}, QRectF(10.9, 0, 19.9, 5)},
        {Qt::Key_Up, {}, QRectF(10.9, 0, 19.9, 5)}, // the band's top stops it
    };
    for (const Case &c : cases) {
        QTest::keyClick(designer->view(), Qt::Key(c.key), c.mods);
        EXPECT_EQ(model().object({band, 0})->rect, c.first) << c.key << " " << int(c.mods);
        EXPECT_EQ(model().object({band, 1})->rect.size(), c.first.size());
    }
    EXPECT_EQ(model().undoStack()->count(), 2 + 5); // two objects added, five changes
    QTest::keyClick(designer->view(), Qt::Key_Delete);
    EXPECT_TRUE(model().band(band)->objects.empty());
}

TEST_F(DesignerWindowTest, TheMouseSelectsMovesOnTheGridAndDraws)
{
    show();
    designer->view()->setZoom(2);
    const int band = list();
    model().setBandHeight(band, 20);
    add(band, QRectF(10, 2, 20, 5));
    add(band, QRectF(40, 2, 20, 5));
    add(band, QRectF(100, 2, 20, 5));
    QWidget *vp = designer->view()->viewport();
    designer->view()->ensureVisible(QRectF(0, scene().bandTop(band), 130, 20), 0, 0);

    // A rubber band from the empty place selects the objects wholly inside it.
    drag(at(band, QPointF(5, 1)), at(band, QPointF(40, 6)), at(band, QPointF(70, 9)));
    EXPECT_EQ(scene().selectedObjects(), QList<ObjectRef>({{band, 0}, {band, 1}}));
    // Ctrl-click adds the third, Shift-click takes it away again.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(band, QPointF(110, 4)));
    EXPECT_EQ(scene().selectedObjects().size(), 3);
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(band, QPointF(110, 4)));
    EXPECT_EQ(scene().selectedObjects().size(), 2);

    // Dragging the second object moves both; the one grabbed lands on the 1 mm grid.
    const int steps = model().undoStack()->count();
    drag(at(band, QPointF(45, 4)), at(band, QPointF(47, 5)), at(band, QPointF(48.3, 7.2)));
    EXPECT_EQ(model().object({band, 1})->rect, QRectF(43, 5, 20, 5));
    EXPECT_EQ(model().object({band, 0})->rect, QRectF(13, 5, 20, 5));
    EXPECT_EQ(model().undoStack()->count(), steps + 1);

    // Dragged below the band's bottom, the band grows with the move.
    scene().selectObjects({{band, 2}});
    drag(at(band, QPointF(105, 4)), at(band, QPointF(105, 10)), at(band, QPointF(105, 22)));
    EXPECT_EQ(model().object({band, 2})->rect, QRectF(100, 20, 20, 5));
    EXPECT_EQ(model().band(band)->height, 25);
    model().undoStack()->undo();
    EXPECT_EQ(model().band(band)->height, 20);
    EXPECT_EQ(model().object({band, 2})->rect, QRectF(100, 2, 20, 5));

    // Dropped into another band's area, an object goes over to that band.
    const int footer = model().reportTemplate().bandIndex(BandKind::PageFooter);
    scene().selectObjects({{band, 2}});
    drag(at(band, QPointF(105, 4)), at(band, QPointF(105, 10)), at(footer, QPointF(125.2, 5.1)));
    ASSERT_EQ(model().band(footer)->objects.size(), 1u);
    EXPECT_EQ(model().object({footer, 0})->rect, QRectF(120, 3, 20, 5));
    EXPECT_EQ(model().band(band)->objects.size(), 2u);
    EXPECT_EQ(scene().selectedObjects(), QList<ObjectRef>({{footer, 0}}));
    model().undoStack()->undo();
    EXPECT_EQ(model().object({band, 2})->rect, QRectF(100, 2, 20, 5));
    EXPECT_TRUE(model().band(footer)->objects.empty());

    // The corner handle of the chosen object resizes it on the grid; the band's bottom edge
    // drags its height, but not above what it holds.
    scene().selectObjects({{band, 2}});
    drag(at(band, QPointF(120, 7)), at(band, QPointF(122, 8)), at(band, QPointF(124.6, 8.8)));
    EXPECT_EQ(model().object({band, 2})->rect, QRectF(100, 2, 25, 7));
    drag(at(band, QPointF(150, 20)), at(band, QPointF(150, 15)), at(band, QPointF(150, 2)));
    EXPECT_EQ(model().band(band)->height, 10); // the lowest object ends at 10
    model().undoStack()->undo();
    model().undoStack()->undo();

    // The text tool draws a text box over the dragged rectangle, on the grid.
    scene().setTool(DesignerTool::Text);
    drag(at(band, QPointF(70.2, 10.1)), at(band, QPointF(80, 12)), at(band, QPointF(95.1, 16.2)));
    ASSERT_EQ(model().band(band)->objects.size(), 4u);
    EXPECT_EQ(model().object({band, 3})->rect, QRectF(70, 10, 25, 6));
    EXPECT_EQ(scene().tool(), DesignerTool::Select);
    EXPECT_TRUE(scene().isEditing()); // ready for the caption
    scene().cancelEdit();

    // A field dragged from the field tree and dropped on a band is a text box there.
    QTreeWidgetItem *field = designer->fieldTree()->itemFor(QStringLiteral("[Data.\"InstrumentName\"]"));
    std::unique_ptr<QMimeData> dragged(designer->fieldTree()->mimeData({field}));
    const QPoint drop = at(band, QPointF(150.2, 13.9));
    QDragEnterEvent enter(drop, Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(drop, Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent dropped(drop, Qt::CopyAction, dragged.get(), Qt::LeftButton, {});
    QApplication::sendEvent(vp, &dropped);
    ASSERT_EQ(model().band(band)->objects.size(), 5u);
    EXPECT_EQ(model().object({band, 4})->text, QStringLiteral("[Data.\"InstrumentName\"]"));
    EXPECT_EQ(model().object({band, 4})->rect.topLeft(), QPointF(150, 14));
    model().undoStack()->undo();

    // A click gives a box of the usual size at the click.
    scene().setTool(DesignerTool::Line);
    QTest::mouseClick(vp, Qt::LeftButton, {}, at(band, QPointF(130, 18)));
    EXPECT_EQ(model().object({band, 4})->rect, QRectF(130, 18, DesignerScene::kDefaultTextWidth, 0));
}

TEST_F(DesignerWindowTest, EveryToolbarCommandAndTheInspectorShowAtTheDefaultSize)
{
    show();
    // A long undo caption must not push commands into an overflow menu.
    model().addObject(list(), ReportObject::textBox(QRectF(0, 0, 10, 5), "x"),
                      QStringLiteral("Очень длинное описание последнего действия пользователя в дизайнере"));
    QApplication::processEvents();
    for (QToolBar *bar : designer->toolBars())
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QWidget *w = bar->widgetForAction(a);
            ASSERT_TRUE(w) << a->text().toStdString();
            EXPECT_TRUE(w->isVisible() && bar->rect().contains(w->geometry())) << a->text().toStdString();
        }
    // A dialog makes its first push button the default, pressed by Enter anywhere: none is, so
    // Enter in the inspector's fields does not open the field chooser or add a band.
    for (QPushButton *b : designer->findChildren<QPushButton *>())
        EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    scene().selectObjects({{list(), 0}});
    QApplication::processEvents();
    EXPECT_TRUE(designer->panel()->isVisible());
    EXPECT_TRUE(designer->panel()->textEdit()->isVisible());
    EXPECT_TRUE(designer->fieldTree()->isVisible());
    EXPECT_TRUE(designer->bandList()->isVisible());
    // A picture of the window to look at, when asked for: the default size, then a fuller report
    // with several objects chosen and one text being edited.
    const QString shot = qEnvironmentVariable("TABULON_DESIGNER_SHOT");
    if (!shot.isEmpty()) {
        designer->grab().save(shot);
        ReportTemplate t = ReportTemplate::scheduleList();
        model().reset(t);
        model().addGroup(QStringLiteral("[Data.\"ClientBranchName\"]"));
        const int data = model().reportTemplate().bandIndex(BandKind::DetailData);
        scene().selectObjects({{data, 1}, {data, 2}, {data, 3}});
        QApplication::processEvents();
        designer->grab().save(QString(shot).replace(QLatin1String(".png"), QLatin1String("-selection.png")));
        scene().selectObjects({{0, 0}});
        scene().beginEdit();
        QApplication::processEvents();
        designer->grab().save(QString(shot).replace(QLatin1String(".png"), QLatin1String("-editing.png")));
        scene().cancelEdit();
        model().reset(readTemplateFile(test::sampleTemplate(QStringLiteral("График поверки СИ (по месяцам).frf"))));
        QApplication::processEvents();
        designer->grab().save(QString(shot).replace(QLatin1String(".png"), QLatin1String("-monthform.png")));
    }
}

TEST_F(DesignerWindowTest, ASmallReportBuiltFromAnEmptyOneByTheDesignersCommands)
{
    designer->newReport();
    EXPECT_EQ(model().reportTemplate(), ReportTemplate::newReport());
    EXPECT_EQ(designer->bandList()->count(), 3);
    const int header = model().reportTemplate().bandIndex(BandKind::PageHeader);

    // A title in the page header, a line under it.
    scene().selectBand(header);
    designer->addText();
    scene().editor()->setPlainText(QStringLiteral("График на [tSetup.\"year\"] год"));
    scene().commitEdit();
    designer->addLine();
    // Three column cells in the list: one drawn, copied twice, lined up and spaced.
    const int rows = list();
    scene().selectBand(rows);
    designer->addText();
    scene().editor()->setPlainText(QString());
    designer->insertField(QStringLiteral("[Data.\"InstrumentName\"]"));
    scene().commitEdit();
    ReportObject cell = *model().object({rows, 0});
    cell.frame.setAll(true);
    model().changeObject({rows, 0}, cell, "frame");
    designer->duplicate();
    designer->duplicate();
    ASSERT_EQ(model().band(rows)->objects.size(), 3u);
    scene().selectAll();
    designer->align(Alignment::Top);
    designer->distribute(Qt::Horizontal);
    // It prints the title and a row of three cells for each schedule row.
    source.cursor(u"Data")->setMaster(nullptr, {}, {});
    report.setReportTemplate(model().reportTemplate());
    report.PrepareReport();
    const QStringList texts = test::pageTexts(report.prepared()).front();
    EXPECT_TRUE(texts.contains(QStringLiteral("График на 2027 год")));
    EXPECT_EQ(texts.count(QStringLiteral("Манометр")), 3);

    // A group by kind of measurement around the list.
    designer->addGroup();
    const int group = scene().currentBand();
    model().changeBand(group, [](Band &b) { b.condition = QStringLiteral("[Data.\"mt_id\"]"); }, "condition");
    scene().selectBand(group);
    designer->addText();
    scene().editor()->setPlainText(QStringLiteral("[Data.\"MeasureTypeName\"]"));
    scene().commitEdit();

    const ReportTemplate &t = model().reportTemplate();
    ASSERT_EQ(t.bands.size(), 5u);
    EXPECT_EQ(t.bands[0].objects[0].text, QStringLiteral("График на [tSetup.\"year\"] год"));
    EXPECT_EQ(t.bands[0].objects[1].kind, ObjectKind::Line);
    EXPECT_GE(t.bands[0].objects[1].rect.top(), t.bands[0].objects[0].rect.bottom());
    EXPECT_EQ(t.bands[1].kind, BandKind::GroupHeader);
    EXPECT_EQ(t.bands[1].condition, QStringLiteral("[Data.\"mt_id\"]"));
    EXPECT_EQ(t.bands[1].objects.size(), 1u);
    const Band &data = t.bands[2];
    EXPECT_EQ(data.kind, BandKind::MasterData);
    ASSERT_EQ(data.objects.size(), 3u);
    for (const ReportObject &o : data.objects) {
        EXPECT_EQ(o.text, QStringLiteral("[Data.\"InstrumentName\"]"));
        EXPECT_TRUE(o.frame.left && o.frame.bottom);
        EXPECT_EQ(o.rect.top(), 0);
    }
    EXPECT_LT(data.objects[0].rect.right(), data.objects[1].rect.left() + 0.001);
    EXPECT_LT(data.objects[1].rect.right(), data.objects[2].rect.left() + 0.001);
    EXPECT_EQ(t.bands[3].kind, BandKind::GroupFooter);

    // Each run of rows of one kind of measurement under its heading.
    report.setReportTemplate(t);
    report.PrepareReport();
    const QStringList grouped = test::pageTexts(report.prepared()).front();
    EXPECT_EQ(grouped, QStringList({"График на 2027 год", "Давление", "Манометр", "Манометр", "Манометр", "Вакуумметр", "Вакуумметр",
                                    "Вакуумметр", "Температура", "Термометр", "Термометр", "Термометр"}));
}

TEST_F(DesignerWindowTest, ZoomStaysWithinItsRangeAndCtrlWheelSteps)
{
    show();
    DesignerView *view = designer->view();
    view->setZoom(10);
    EXPECT_EQ(view->zoom(), DesignerView::kMaxZoom);
    view->setZoom(0.1);
    EXPECT_EQ(view->zoom(), DesignerView::kMinZoom);
    view->setZoom(1);
    const QPointF pos = view->viewport()->rect().center();
    QWheelEvent up(pos, view->viewport()->mapToGlobal(pos), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &up);
    EXPECT_EQ(view->zoom(), 1.25);
    // Fit width: the page's width fills the view.
    view->fitWidth();
    const double shown = view->mapFromScene(QPointF(model().reportTemplate().page.contentWidth(), 0)).x() - view->mapFromScene(QPointF(0, 0)).x();
    EXPECT_GT(shown, view->viewport()->width() * 0.9);
    EXPECT_LE(shown, view->viewport()->width());
}

TEST_F(DesignerWindowTest, TheDrawingNamesBandsAsTheBandListDoes)
{
    model().reset(readTemplateFile(test::sampleTemplate(QStringLiteral("График поверки СИ (по месяцам).frf"))));
    ASSERT_GT(model().bandCount(), 2);
    for (int i = 0; i < model().bandCount(); ++i) {
        SCOPED_TRACE(i);
        const QString caption = scene().bandCaption(i);
        EXPECT_EQ(caption, designer->bandList()->item(i)->text().trimmed());
        EXPECT_FALSE(caption.contains(QStringLiteral(": Data")) || caption.contains(QStringLiteral(": Measure")))
            << caption.toStdString();
    }
}

using DesignerFixture = test::ReportFixture;

TEST_F(DesignerFixture, DesignerOnAnEmptyReportStartsANewReportAndHandsItBack)
{
    Report report;
    report.setDataSource(&source);
    report.SetFileName(QStringLiteral("Untitled"));
    DesignerWindow designer(report);
    EXPECT_EQ(designer.model().reportTemplate(), ReportTemplate::newReport());
    EXPECT_FALSE(designer.model().isModified());
    EXPECT_FALSE(designer.scene()->items().isEmpty());
    designer.scene()->selectNothing(); // nothing chosen: a new object goes to the list
    designer.addText();
    designer.addLine();
    const int list = designer.model().reportTemplate().bandIndex(BandKind::MasterData);
    const Band *data = designer.model().band(list);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->objects.back().kind, ObjectKind::Line);
    EXPECT_EQ(data->objects[data->objects.size() - 2].text, QStringLiteral("Текст"));
    // The line does not lie over the text.
    EXPECT_GE(data->objects.back().rect.top(), data->objects.front().rect.bottom());
    designer.deleteSelected(); // the line just added
    EXPECT_EQ(designer.model().band(list)->objects.back().kind, ObjectKind::Text);
    designer.model().setSaved(); // closing asks nothing
    designer.done(QDialog::Accepted);
    EXPECT_EQ(report.reportTemplate(), designer.model().reportTemplate());
    EXPECT_EQ(report.FileName(), QStringLiteral("Untitled"));
}
