/*
 * Builds the modal report designer around one DesignerModel. The band list and field tree sit on
 * the left, the canvas with its rulers in the middle and the property panel on the right, under a
 * menu bar and three toolbars whose actions call this window's slots. Most slots first commit the
 * in-place text edit on the scene, so the model holds that text before the command reads or
 * changes it. They then act through the model and select the result on the scene. Signals from the
 * model, the scene, the undo stack and the clipboard refresh the band list, enable commands by
 * selection size and clipboard content, and mark the title while changes are unsaved. Opening,
 * saving and discarding go through files_, and preview and check give the report the current
 * template before preparing it.
 */
#include "designerwindow.h"

#include "designerscene.h"
#include "designerpagedialog.h"
#include "designerview.h"
#include "fieldchooser.h"
#include "propertypanel.h"
#include "report/report.h"
#include "report/reporthost.h"
#include "report/reporterror.h"
#include "reportui.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabulon::report {

namespace {

// The layout commands' pictures: grey boxes and the blue edge or centre they are lined up on.
QIcon layoutIcon(const QString &what)
{
    // A transparent 20 × 20 pixmap, the same size as the toolbars' icons. A name that none of the
    // branches knows gives an empty picture.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QColor box(90, 90, 90), guide(0, 90, 200);
    auto bar = [&](int x, int y, int w, int h) { p.fillRect(x, y, w, h, box); };
    auto vline = [&](int x) { p.fillRect(x, 1, 1, 18, guide); };
    auto hline = [&](int y) { p.fillRect(1, y, 18, 1, guide); };
    if (what == u"left") { vline(2); bar(3, 4, 12, 4); bar(3, 12, 7, 4); }
    else if (what == u"right") { vline(17); bar(5, 4, 12, 4); bar(10, 12, 7, 4); }
    else if (what == u"hcenter") { vline(10); bar(4, 4, 12, 4); bar(7, 12, 6, 4); }
    else if (what == u"top") { hline(2); bar(4, 3, 4, 12); bar(12, 3, 4, 7); }
    else if (what == u"bottom") { hline(17); bar(4, 5, 4, 12); bar(12, 10, 4, 7); }
    else if (what == u"vcenter") { hline(10); bar(4, 4, 4, 12); bar(12, 7, 4, 6); }
    else if (what == u"width") { bar(3, 3, 14, 5); bar(3, 12, 14, 5); vline(2); vline(17); }
    else if (what == u"height") { bar(3, 3, 5, 14); bar(12, 3, 5, 14); hline(2); hline(17); }
    else if (what == u"hdistribute") { bar(1, 6, 4, 8); bar(8, 6, 4, 8); bar(15, 6, 4, 8); }
    else if (what == u"vdistribute") { bar(6, 1, 8, 4); bar(6, 8, 8, 4); bar(6, 15, 8, 4); }
    return QIcon(pm);
}

} // namespace

DesignerWindow::DesignerWindow(Report &report, QWidget *parent)
    : QDialog(parent), report_(report), files_(report, model_, [this] { scene_->commitEdit(); }, [this] { updateTitle(); })
{
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // An empty report starts with an empty page header, list and page footer to draw into.
    model_.reset(report.reportTemplate().isEmpty() ? ReportTemplate::newReport() : report.reportTemplate());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menus = new QMenuBar(this);
    layout->setMenuBar(menus);
    // The toolbars stack under the menu bar in the order they are created (file, insert, layout),
    // and each is kept in bars_.
    auto addBar = [&] {
        auto *bar = new QToolBar(this);
        bar->setIconSize(QSize(20, 20));
        layout->addWidget(bar);
        bars_.append(bar);
        return bar;
    };
    QToolBar *fileBar = addBar(), *insertBar = addBar(), *layoutBar = addBar();

    // The scene, the property panel and this window all work on the same model_, so a change made
    // through any of them shows in all.
    scene_ = new DesignerScene(model_, this, report.dataSource());
    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);

    auto *left = new QSplitter(Qt::Vertical, split);
    auto *bandBox = new QWidget(left);
    auto *bandLayout = new QVBoxLayout(bandBox);
    bandLayout->setContentsMargins(4, 4, 0, 0);
    bandLayout->addWidget(new QLabel(QStringLiteral("Полосы"), bandBox));
    bandList_ = new QListWidget(bandBox);
    bandList_->setToolTip(QStringLiteral("Полосы отчёта сверху вниз; выберите полосу, чтобы изменить её свойства"));
    bandLayout->addWidget(bandList_, 1);
    auto *fieldBox = new QWidget(left);
    auto *fieldLayout = new QVBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(4, 4, 0, 0);
    fieldLayout->addWidget(new QLabel(QStringLiteral("Поля (двойной щелчок — вставить в текст)"), fieldBox));
    fields_ = new FieldTree(report.dataSource(), fieldBox);
    fieldLayout->addWidget(fields_, 1);
    left->addWidget(bandBox);
    left->addWidget(fieldBox);
    // The field tree gets twice the spare height that the band list gets.
    left->setStretchFactor(0, 1);
    left->setStretchFactor(1, 2);

    auto *canvas = new DesignerCanvas(scene_, split);
    view_ = canvas->view();
    // The actions added to the view below (cut, copy, paste, duplicate, select all and delete)
    // make up its right-click menu.
    view_->setContextMenuPolicy(Qt::ActionsContextMenu); // the edit commands of the drawing
    auto *panelScroll = new QScrollArea(split);
    panel_ = new PropertyPanel(*scene_, report.dataSource(), panelScroll);
    panelScroll->setWidget(panel_);
    panelScroll->setWidgetResizable(true);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough that the panel never needs a horizontal scroll bar: the panel's minimum width,
    // plus the vertical scroll bar, plus the frame on both sides.
    panelScroll->setMinimumWidth(panel_->minimumSizeHint().width() + panelScroll->verticalScrollBar()->sizeHint().width()
                                 + 2 * panelScroll->frameWidth());
    split->addWidget(left);
    split->addWidget(canvas);
    split->addWidget(panelScroll);
    // Only the canvas grows when the window is widened. The starting widths are 230 px for the
    // left column, 600 px for the canvas and the panel's minimum for the panel.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({230, 600, panelScroll->minimumWidth()});
    // A push button must not take Enter from the text fields of the inspector.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Makes a menu action, shows its key in the tooltip and connects it to slot. When onCanvas is
    // set, the action is also added to the view with a widget-with-children context, so its key
    // works only while the view has focus.
    auto command = [&](QMenu *menu, const QString &text, const QString &tip, QKeySequence key, auto slot, bool onCanvas = false) {
        auto *a = new QAction(text, this);
        a->setToolTip(key.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
        if (!key.isEmpty())
            a->setShortcut(key);
        if (onCanvas) {
            // Keys that text fields have too work on the drawing only.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            view_->addAction(a);
        }
        connect(a, &QAction::triggered, this, slot);
        menu->addAction(a);
        return a;
    };
    auto iconic = [](QAction *a, const QIcon &icon) {
        a->setIcon(icon);
        return a;
    };

    QMenu *fileMenu = menus->addMenu(QStringLiteral("Файл"));
    QMenu *editMenu = menus->addMenu(QStringLiteral("Правка"));
    QMenu *insertMenu = menus->addMenu(QStringLiteral("Вставка"));
    QMenu *layoutMenu = menus->addMenu(QStringLiteral("Разметка"));
    QMenu *viewMenu = menus->addMenu(QStringLiteral("Вид"));
    QMenu *reportMenu = menus->addMenu(QStringLiteral("Отчёт"));

    fileBar->addAction(command(fileMenu, QStringLiteral("Новый"), QStringLiteral("Новый пустой отчёт"), QKeySequence::New, [this] { newReport(); }));
    fileBar->addAction(command(fileMenu, QStringLiteral("Открыть..."), QStringLiteral("Открыть шаблон отчёта"), QKeySequence::Open, [this] { openReport(); }));
    fileBar->addAction(command(fileMenu, QStringLiteral("Сохранить"), QStringLiteral("Сохранить шаблон"), QKeySequence::Save, [this] { save(); }));
    fileBar->addAction(command(fileMenu, QStringLiteral("Сохранить как..."), QStringLiteral("Сохранить шаблон в другой файл"), QKeySequence::SaveAs, [this] { saveAs(); }));
    fileMenu->addSeparator();
    QAction *closeAction = command(fileMenu, QStringLiteral("Закрыть"), QStringLiteral("Закрыть дизайнер"), {}, [this] { close(); });
    fileBar->addSeparator();

    // Undo and redo keep their short names: the step they undo is in the tooltip, so a long
    // caption never pushes other commands off the toolbar.
    QUndoStack *undo = model_.undoStack();
    QAction *undoAction = command(editMenu, QStringLiteral("Отменить"), QStringLiteral("Отменить"), QKeySequence::Undo, [undo] { undo->undo(); });
    QAction *redoAction = command(editMenu, QStringLiteral("Повторить"), QStringLiteral("Повторить"), QKeySequence::Redo, [undo] { undo->redo(); });
    // Ctrl+Y as in the main window, besides the platform's own keys.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Ctrl+Y is added only when the platform's redo keys lack it, so it is never listed twice.
    if (!redoKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Y)))
        redoKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Y));
    redoAction->setShortcuts(redoKeys);
    undoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    redoAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    // Sets the enabled state and the tooltip of both actions from the stack. The tooltips name the
    // step that would be undone or redone. It runs on every index or clean change, and once here
    // for the starting state.
    auto undoTips = [undo, undoAction, redoAction] {
        undoAction->setEnabled(undo->canUndo());
        redoAction->setEnabled(undo->canRedo());
        undoAction->setToolTip(undo->canUndo() ? QStringLiteral("Отменить: %1 (Ctrl+Z)").arg(undo->undoText()) : QStringLiteral("Нечего отменять"));
        redoAction->setToolTip(undo->canRedo() ? QStringLiteral("Повторить: %1 (Ctrl+Y)").arg(undo->redoText()) : QStringLiteral("Нечего повторять"));
    };
    connect(undo, &QUndoStack::indexChanged, this, undoTips);
    connect(undo, &QUndoStack::cleanChanged, this, undoTips);
    undoTips();
    fileBar->addAction(undoAction);
    fileBar->addAction(redoAction);
    fileBar->addSeparator();
    editMenu->addSeparator();
    QAction *cutAction = command(editMenu, QStringLiteral("Вырезать"), QStringLiteral("Вырезать выбранные объекты"), QKeySequence::Cut, [this] { cut(); }, true);
    QAction *copyAction = command(editMenu, QStringLiteral("Копировать"), QStringLiteral("Копировать выбранные объекты"), QKeySequence::Copy, [this] { copy(); }, true);
    pasteAction_ = command(editMenu, QStringLiteral("Вставить"), QStringLiteral("Вставить объекты в выбранную полосу, туда, где был щелчок"), QKeySequence::Paste, [this] { paste(); }, true);
    QAction *duplicateAction = command(editMenu, QStringLiteral("Дублировать"), QStringLiteral("Копия выбранных объектов рядом с ними"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { duplicate(); }, true);
    // Gets no key of its own: the view handles Delete through the scene. The action serves the
    // menu, the toolbar and the view's right-click menu.
    QAction *deleteAction = command(editMenu, QStringLiteral("Удалить"), QStringLiteral("Удалить выбранные объекты (Delete)"), {}, [this] { deleteSelected(); });
    view_->addAction(deleteAction);
    editMenu->addSeparator();
    command(editMenu, QStringLiteral("Выделить все"), QStringLiteral("Выделить все объекты полосы"), QKeySequence::SelectAll, [this] { selectAll(); }, true);
    for (QAction *a : {cutAction, copyAction, pasteAction_, duplicateAction, deleteAction})
        fileBar->addAction(a);
    // Commands that need at least one selected object. Paste is left out because it depends on the
    // clipboard and on there being a band.
    selectionActions_ = {cutAction, copyAction, duplicateAction, deleteAction};
    // The clipboard keys act on the chosen band's objects from the band list as well.
    for (QAction *a : {cutAction, copyAction, pasteAction_, duplicateAction})
        bandList_->addAction(a);
    fileBar->addSeparator();
    fileBar->addAction(command(reportMenu, QStringLiteral("Страница..."), QStringLiteral("Формат бумаги, ориентация и поля"), {}, [this] { pageSetup(); }));
    QAction *previewAction = command(reportMenu, QStringLiteral("Просмотр"), QStringLiteral("Предварительный просмотр с данными"), {}, [this] { preview(); });
    // Two keys replace the empty key that command set. The tooltip is rewritten by hand, since
    // command names only one key.
    previewAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F5)});
    previewAction->setToolTip(QStringLiteral("Предварительный просмотр с данными (Ctrl+P, F5)"));
    fileBar->addAction(previewAction);
    fileBar->addAction(command(reportMenu, QStringLiteral("Проверить"), QStringLiteral("Подготовить отчёт с данными и показать замечания"), QKeySequence(Qt::Key_F9), [this] { check(); }));
    fileBar->addSeparator();
    fileBar->addAction(closeAction);

    // Drawing tools: press, drag and release draws the object there; a click gives its usual size.
    auto *tools = new QActionGroup(this);
    // Tool actions are checkable and exclusive through the group. Each one keeps its tool's enum
    // value as data, so toolChanged can find it.
    auto tool = [&](const QString &text, const QString &tip, DesignerTool t) {
        QAction *a = command(insertMenu, text, tip, {}, [this, t] { scene_->setTool(t); });
        a->setCheckable(true);
        a->setData(int(t));
        tools->addAction(a);
        insertBar->addAction(a);
        return a;
    };
    // Select starts checked, matching the scene's starting tool.
    tool(QStringLiteral("Выбор"), QStringLiteral("Выбирать, двигать и менять размер объектов (Esc)"), DesignerTool::Select)->setChecked(true);
    tool(QStringLiteral("Текст"), QStringLiteral("Нарисовать текст: нажмите и протяните мышью в полосе (или дважды щёлкните по полосе)"), DesignerTool::Text);
    tool(QStringLiteral("Линия"), QStringLiteral("Нарисовать линию: нажмите и протяните мышью в полосе"), DesignerTool::Line);
    // Keeps the checked tool in step when the scene changes tool on its own, for example on Escape
    // in the view.
    connect(scene_, &DesignerScene::toolChanged, this, [tools](DesignerTool t) {
        for (QAction *a : tools->actions())
            if (a->data().toInt() == int(t))
                a->setChecked(true);
    });
    insertBar->addAction(command(insertMenu, QStringLiteral("Поле..."), QStringLiteral("Вставить поле данных в редактируемый текст"), {}, [this] { chooseField(); }));
    insertBar->addSeparator();
    insertMenu->addSeparator();

    bandMenu_ = new QMenu(QStringLiteral("Добавить полосу"), this);
    // Group bands are not offered here; addGroup adds them.
    for (BandKind kind : allBandKinds())
        if (!isGroupBand(kind))
            bandMenu_->addAction(bandKindTitle(kind), this, [this, kind] { addBand(kind); })->setData(int(kind));
    // Checked each time the menu opens: a kind can be added only while the template has no band of
    // that kind.
    connect(bandMenu_, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : bandMenu_->actions())
            a->setEnabled(model_.reportTemplate().bandIndex(BandKind(a->data().toInt())) < 0);
    });
    insertMenu->addMenu(bandMenu_);
    auto *bandButton = new QToolButton(insertBar);
    bandButton->setText(QStringLiteral("Полоса"));
    bandButton->setToolTip(QStringLiteral("Добавить полосу отчёта"));
    bandButton->setMenu(bandMenu_);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    insertBar->addWidget(bandButton);
    insertBar->addAction(command(insertMenu, QStringLiteral("Группа"), QStringLiteral("Добавить группу: заголовок и итог группы внутри имеющихся"), {}, [this] { addGroup(); }));
    QAction *removeBandAction = command(insertMenu, QStringLiteral("Удалить полосу"), QStringLiteral("Удалить выбранную полосу со всем содержимым (заголовок группы — вместе с итогом)"), {}, [this] { removeSelectedBand(); });
    insertBar->addAction(removeBandAction);
    insertBar->addSeparator();

    // Layout: the first selected object is the one the others follow.
    auto layoutCommand = [&](const QString &icon, const QString &text, auto slot) {
        // Every layout command gets its own icon, and a tooltip that says it follows the first
        // selected object.
        QAction *a = iconic(command(layoutMenu, text, text + QStringLiteral(" (по первому выбранному)"), {}, slot), layoutIcon(icon));
        layoutBar->addAction(a);
        return a;
    };
    // updateCommands enables these only when two or more objects are selected, and the distribute
    // commands only when three or more are.
    multiActions_ = {
        layoutCommand(QStringLiteral("left"), QStringLiteral("Выровнять по левому краю"), [this] { align(Alignment::Left); }),
        layoutCommand(QStringLiteral("hcenter"), QStringLiteral("Выровнять центры по горизонтали"), [this] { align(Alignment::HCenter); }),
        layoutCommand(QStringLiteral("right"), QStringLiteral("Выровнять по правому краю"), [this] { align(Alignment::Right); }),
        layoutCommand(QStringLiteral("top"), QStringLiteral("Выровнять по верхнему краю"), [this] { align(Alignment::Top); }),
        layoutCommand(QStringLiteral("vcenter"), QStringLiteral("Выровнять центры по вертикали"), [this] { align(Alignment::VCenter); }),
        layoutCommand(QStringLiteral("bottom"), QStringLiteral("Выровнять по нижнему краю"), [this] { align(Alignment::Bottom); }),
        layoutCommand(QStringLiteral("width"), QStringLiteral("Одинаковая ширина"), [this] { sameSize(Qt::Horizontal); }),
        layoutCommand(QStringLiteral("height"), QStringLiteral("Одинаковая высота"), [this] { sameSize(Qt::Vertical); }),
    };
    distributeActions_ = {
        layoutCommand(QStringLiteral("hdistribute"), QStringLiteral("Распределить по горизонтали"), [this] { distribute(Qt::Horizontal); }),
        layoutCommand(QStringLiteral("vdistribute"), QStringLiteral("Распределить по вертикали"), [this] { distribute(Qt::Vertical); }),
    };
    layoutBar->addSeparator();
    layoutMenu->addSeparator();
    // triggered passes the new checked state of this checkable action as on.
    gridAction_ = command(layoutMenu, QStringLiteral("Сетка"), QStringLiteral("Показывать сетку и привязывать к ней объекты"), QKeySequence(Qt::CTRL | Qt::Key_G), [this](bool on) { setGridEnabled(on); });
    gridAction_->setCheckable(true);
    gridAction_->setChecked(scene_->gridEnabled());
    layoutBar->addAction(gridAction_);
    gridBox_ = new QComboBox(layoutBar);
    gridBox_->setToolTip(QStringLiteral("Шаг сетки"));
    for (double step : {0.5, 1.0, 2.5, 5.0})
        gridBox_->addItem(QLocale(QLocale::Russian).toString(step) + QStringLiteral(" мм"), step);
    // If the scene's step is not in the list, findData gives -1 and the box shows no current item.
    gridBox_->setCurrentIndex(gridBox_->findData(scene_->gridStep()));
    // activated fires only on the user's choice, so setGridStep setting the current index does not
    // call itself again.
    connect(gridBox_, &QComboBox::activated, this, [this](int i) { setGridStep(gridBox_->itemData(i).toDouble()); });
    layoutBar->addWidget(gridBox_);
    layoutBar->addSeparator();
    layoutBar->addAction(command(viewMenu, QStringLiteral("−"), QStringLiteral("Уменьшить"), QKeySequence::ZoomOut, [this] { view_->zoomOut(); }));
    zoomBox_ = new QComboBox(layoutBar);
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setToolTip(QStringLiteral("Масштаб (Ctrl+колесо мыши)"));
    for (int z : {50, 75, 100, 125, 150, 200, 300, 400})
        zoomBox_->addItem(QStringLiteral("%1 %").arg(z), z / 100.0);
    zoomBox_->setMinimumContentsLength(6);
    // Accepts "150 %" as well as "150": the percent sign is removed and 150 becomes 1.5. Text that
    // is not a number, or is zero or less, is ignored, and setZoom clamps everything else.
    auto zoomTo = [this](const QString &text) {
        QString digits = text;
        digits.remove(QLatin1Char('%'));
        bool ok = false;
        const double z = digits.trimmed().toDouble(&ok);
        if (ok && z > 0)
            view_->setZoom(z / 100);
    };
    connect(zoomBox_, &QComboBox::textActivated, this, zoomTo);
    // Enter in the box's edit field applies the typed text as well.
    connect(zoomBox_->lineEdit(), &QLineEdit::returnPressed, this, [this, zoomTo] { zoomTo(zoomBox_->currentText()); });
    layoutBar->addWidget(zoomBox_);
    layoutBar->addAction(command(viewMenu, QStringLiteral("+"), QStringLiteral("Увеличить"), QKeySequence::ZoomIn, [this] { view_->zoomIn(); }));
    layoutBar->addAction(command(viewMenu, QStringLiteral("По ширине"), QStringLiteral("Масштаб по ширине окна"), {}, [this] { view_->fitWidth(); }));
    layoutBar->addAction(command(viewMenu, QStringLiteral("100 %"), QStringLiteral("Масштаб 1:1"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { view_->setZoom(1); }));
    // Writes the view's zoom back into the box after each change, so a clamped or rounded value
    // replaces what was typed: 1.23 shows as "123 %".
    auto showZoom = [this](double z) { zoomBox_->setEditText(QStringLiteral("%1 %").arg(qRound(z * 100))); };
    connect(view_, &DesignerView::zoomChanged, this, showZoom);
    showZoom(view_->zoom());
    viewMenu->addSeparator();
    viewMenu->addAction(gridAction_);

    auto *addBandButton = new QPushButton(QStringLiteral("Полоса"), bandBox);
    // The button shares bandMenu_, so the same per-kind enabling applies to it.
    addBandButton->setMenu(bandMenu_);
    addBandButton->setToolTip(QStringLiteral("Добавить полосу отчёта"));
    auto *addGroupButton = new QPushButton(QStringLiteral("Группа"), bandBox);
    addGroupButton->setToolTip(QStringLiteral("Добавить группу: заголовок и итог"));
    auto *removeBandButton = new QPushButton(QStringLiteral("Удалить"), bandBox);
    removeBandButton->setToolTip(removeBandAction->toolTip());
    for (QPushButton *b : {addBandButton, addGroupButton, removeBandButton})
        b->setAutoDefault(false);
    connect(addGroupButton, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(removeBandButton, &QPushButton::clicked, this, [this] { removeSelectedBand(); });
    auto *bandButtons = new QHBoxLayout;
    bandButtons->addWidget(addBandButton);
    bandButtons->addWidget(addGroupButton);
    bandButtons->addWidget(removeBandButton);
    bandLayout->addLayout(bandButtons);

    // updatingList_ stops updateBandList's own setCurrentRow from selecting the band on the scene
    // again. A row of -1 is ignored.
    connect(bandList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updatingList_ && row >= 0)
            scene_->selectBand(row);
    });
    connect(fields_, &FieldTree::chosen, this, [this](const QString &ref) { insertField(ref); });
    connect(panel_, &PropertyPanel::fieldRequested, this, [this] { chooseField(); });
    connect(&model_, &DesignerModel::changed, this, &DesignerWindow::updateBandList);
    connect(scene_, &DesignerScene::currentChanged, this, &DesignerWindow::updateBandList);
    connect(scene_, &DesignerScene::currentChanged, this, &DesignerWindow::updateCommands);
    // Paste is enabled or disabled again whenever the clipboard content changes.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &DesignerWindow::updateCommands);
    // The title gains or loses its unsaved mark as the undo stack becomes clean or not clean.
    connect(model_.undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    updateBandList();
    updateCommands();
    updateTitle();
    resize(1200, 850);
    view_->setFocus();
}

void DesignerWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!shown_) {
        // The whole width of the page in sight from the start.
        shown_ = true;
        // Runs from the event loop after the first show, so fitWidth reads the viewport width of
        // the window as laid out.
        QTimer::singleShot(0, view_, [view = view_] { view->fitWidth(); });
    }
}

void DesignerWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter in a field of the inspector finishes that field; it never presses a button here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DesignerWindow::updateTitle()
{
    // files_ gives the file name, and " *" follows it while the model is modified.
    setWindowTitle(QStringLiteral("Дизайнер отчётов — %1%2").arg(files_.displayName(), model_.isModified() ? QStringLiteral(" *") : QString()));
}

void DesignerWindow::updateBandList()
{
    // Items are reused and only the surplus is deleted, so the list is changed in place rather
    // than rebuilt. The flag silences currentRowChanged until the current row has been reset.
    updatingList_ = true;
    const int n = model_.bandCount();
    while (bandList_->count() > n)
        delete bandList_->takeItem(bandList_->count() - 1);
    for (int i = 0; i < n; ++i) {
        const Band *b = model_.band(i);
        QString text = model_.bandCaption(i, report_.dataSource());
        if (isGroupBand(b->kind))
            text = QString(b->group * 2 + 2, QLatin1Char(' ')) + text; // nesting shows
        if (i < bandList_->count())
            bandList_->item(i)->setText(text);
        else
            bandList_->addItem(text);
    }
    // A current band of -1 leaves no row selected.
    bandList_->setCurrentRow(scene_->currentBand());
    updatingList_ = false;
}

void DesignerWindow::updateCommands()
{
    const qsizetype n = scene_->selectedObjects().size();
    for (QAction *a : selectionActions_)
        a->setEnabled(n > 0);
    for (QAction *a : multiActions_)
        a->setEnabled(n > 1);
    for (QAction *a : distributeActions_)
        a->setEnabled(n > 2);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Paste needs a band to go into, and either the designer's own objects or some text on the
    // clipboard.
    pasteAction_->setEnabled(model_.bandCount() > 0 && data && (data->hasFormat(QLatin1String(kObjectsMimeType)) || data->hasText()));
}

bool DesignerWindow::confirmDiscard() { return files_.confirmDiscard(); }

void DesignerWindow::startOver(const ReportTemplate &t)
{
    // The edit is ended and the selection cleared before the reset, so neither one still points
    // into the old template.
    scene_->cancelEdit();
    scene_->selectNothing();
    model_.reset(t);
    files_.startedOver();
    updateTitle();
}

void DesignerWindow::newReport()
{
    // An empty result leaves the current template as it is.
    if (const std::optional<ReportTemplate> t = files_.newReport())
        startOver(*t);
}

bool DesignerWindow::openReport()
{
    // Returns whether a template was loaded and taken over.
    const std::optional<ReportTemplate> t = files_.open();
    if (!t)
        return false;
    startOver(*t);
    return true;
}

bool DesignerWindow::save() { return files_.save(); }

bool DesignerWindow::saveAs() { return files_.saveAs(); }

// Chooses where new objects go. It takes the current band when the model has it; otherwise the
// first DetailData, MasterData or ReportTitle band, in that order; otherwise band 0. With no bands
// at all, it adds a report title and uses that.
int DesignerWindow::targetBand()
{
    if (model_.band(scene_->currentBand()))
        return scene_->currentBand();
    for (BandKind k : {BandKind::DetailData, BandKind::MasterData, BandKind::ReportTitle})
        if (const int i = model_.reportTemplate().bandIndex(k); i >= 0)
            return i;
    if (model_.bandCount() > 0)
        return 0;
    return model_.addBand(BandKind::ReportTitle);
}

void DesignerWindow::addBand(BandKind kind)
{
    scene_->commitEdit();
    const int index = model_.addBand(kind);
    // A negative index means no band was added, and nothing is selected.
    if (index >= 0)
        scene_->selectBand(index);
}

void DesignerWindow::addGroup()
{
    scene_->commitEdit();
    // The group starts with an empty condition.
    const int index = model_.addGroup(QString());
    if (index >= 0)
        scene_->selectBand(index); // the inspector asks for the condition
}

void DesignerWindow::removeSelectedBand()
{
    scene_->commitEdit();
    const int band = scene_->currentBand();
    if (band < 0)
        return;
    // The selection is cleared before removing, so it names nothing in the removed band.
    // Afterwards the band now at the same index, or else the new last band, is selected: removing
    // index 3 of 4 selects index 2.
    scene_->selectNothing();
    model_.removeBand(band);
    if (model_.bandCount() > 0)
        scene_->selectBand(std::min(band, model_.bandCount() - 1));
}

void DesignerWindow::addText()
{
    scene_->commitEdit();
    const int band = targetBand();
    const Band *b = model_.band(band);
    const QSizeF size(DesignerScene::kDefaultTextWidth, std::min(DesignerScene::kDefaultTextHeight, std::max(3.0, b->height)));
    const QPointF at = model_.freeSpot(band, size, scene_->lastClick().value_or(QPointF()));
    const int i = model_.addObject(band, ReportObject::textBox(QRectF(at, size), QStringLiteral("Текст")));
    scene_->selectObjects({{band, i}});
    scene_->beginEdit();
}

void DesignerWindow::addLine()
{
    scene_->commitEdit();
    const int band = targetBand();
    const double w = model_.reportTemplate().page.contentWidth();
    const QPointF at = model_.freeSpot(band, QSizeF(w, 0), scene_->lastClick().value_or(QPointF()));
    const int i = model_.addObject(band, ReportObject::line(QPointF(0, at.y()), QPointF(w, at.y())));
    scene_->selectObjects({{band, i}});
}

void DesignerWindow::deleteSelected()
{
    scene_->commitEdit();
    scene_->deleteSelection();
}

// Puts two formats on the clipboard. The objects go as XML under the designer's own type, so they
// can be pasted here. The text of every text box goes as plain text joined by newlines; lines and
// other kinds add no text.
void DesignerWindow::copy()
{
    scene_->commitEdit();
    const QList<ObjectRef> refs = scene_->selectedObjects();
    if (refs.isEmpty())
        return;
    auto *data = new QMimeData;
    data->setData(QLatin1String(kObjectsMimeType), model_.objectsToXml(refs));
    QStringList texts;
    for (ObjectRef r : refs)
        if (model_.object(r)->kind == ObjectKind::Text)
            texts << model_.object(r)->text;
    data->setText(texts.join(QLatin1Char('\n')));
    QApplication::clipboard()->setMimeData(data);
}

void DesignerWindow::cut()
{
    // With nothing selected there is nothing to cut. copy also commits any open edit.
    if (scene_->selectedObjects().isEmpty())
        return;
    copy();
    const QList<ObjectRef> gone = scene_->selectedObjects();
    const int band = scene_->currentBand();
    // Selecting the band on its own drops the object selection before those objects are removed,
    // and the band stays current. The removal is one step named after the cut.
    scene_->selectBand(band);
    model_.removeObjects(gone, QStringLiteral("Вырезать"));
}

void DesignerWindow::paste()
{
    scene_->commitEdit();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    const int band = targetBand();
    const auto at = scene_->lastClick();
    QList<ObjectRef> added;
    // Designer objects take priority when the clipboard holds both them and text. The optional
    // last click goes to model_.paste as it is.
    if (data->hasFormat(QLatin1String(kObjectsMimeType))) {
        added = model_.paste(data->data(QLatin1String(kObjectsMimeType)), band, at);
    } else if (data->hasText() && !data->text().trimmed().isEmpty()) {
        // Text from elsewhere becomes a text box.
        const QSizeF size(DesignerScene::kDefaultTextWidth, DesignerScene::kDefaultTextHeight);
        // The text is trimmed, so text of only whitespace pastes nothing. The box gets the default
        // size at a spot from freeSpot, starting from the last click or from the band's origin
        // when there was none.
        const int i = model_.addObject(band, ReportObject::textBox(QRectF(model_.freeSpot(band, size, at.value_or(QPointF())), size), data->text().trimmed()),
                                       QStringLiteral("Вставить"));
        added = {{band, i}};
    }
    if (!added.isEmpty())
        scene_->selectObjects(added);
}

void DesignerWindow::duplicate()
{
    scene_->commitEdit();
    // An empty result leaves the selection as it was.
    const QList<ObjectRef> added = model_.duplicate(scene_->selectedObjects());
    if (!added.isEmpty())
        scene_->selectObjects(added);
}

void DesignerWindow::selectAll()
{
    scene_->commitEdit();
    scene_->selectAll();
}

void DesignerWindow::align(Alignment how)
{
    scene_->commitEdit();
    // The selection keeps its order, and its first entry is the object the others are lined up on.
    // sameSize and distribute below pass it in the same way.
    model_.align(scene_->selectedObjects(), how);
}

void DesignerWindow::sameSize(Qt::Orientations which)
{
    scene_->commitEdit();
    model_.sameSize(scene_->selectedObjects(), which);
}

void DesignerWindow::distribute(Qt::Orientation direction)
{
    scene_->commitEdit();
    model_.distribute(scene_->selectedObjects(), direction);
}

bool DesignerWindow::insertField(const QString &reference)
{
    // Tries three targets in turn: the in-place editor on the drawing, a text field of the
    // property panel, then a new text box in the current band. An empty reference inserts nothing.
    if (reference.isEmpty())
        return false;
    if (scene_->insertIntoEditor(reference)) {
        // Focus goes back to the view, which holds the editor, after the field tree or the chooser
        // had it.
        view_->setFocus();
        return true;
    }
    if (panel_->insertIntoText(reference))
        return true;
    // Nothing to insert into: the field gets a text box of its own in the chosen band.
    const int band = scene_->currentBand();
    // A new box is made only when a band is current and nothing is selected. Otherwise the call
    // returns false and nothing changes.
    if (!model_.band(band) || !scene_->selectedObjects().isEmpty())
        return false;
    const QSizeF size(DesignerScene::kDefaultTextWidth, DesignerScene::kDefaultTextHeight);
    const QPointF at = model_.freeSpot(band, size, scene_->lastClick().value_or(QPointF()));
    const int i = model_.addObject(band, ReportObject::textBox(QRectF(at, size), reference), QStringLiteral("Вставить поле"));
    scene_->selectObjects({{band, i}});
    return true;
}

void DesignerWindow::chooseField()
{
    // A reference chosen here goes through the same targets as a field taken from the tree.
    FieldChooser chooser(report_.dataSource(), this);
    if (chooser.exec() == QDialog::Accepted)
        insertField(chooser.reference());
}

void DesignerWindow::setGridEnabled(bool on)
{
    scene_->setGridEnabled(on);
    // Sets the action's check as well, so the menu and toolbar match when the grid is switched
    // other than through that action.
    gridAction_->setChecked(on);
}

void DesignerWindow::setGridStep(double mm)
{
    scene_->setGridStep(mm);
    // A step that is not in the box's list leaves the box as it is.
    if (const int i = gridBox_->findData(mm); i >= 0)
        gridBox_->setCurrentIndex(i);
}

void DesignerWindow::pageSetup()
{
    scene_->commitEdit();
    // The page settings are edited on a copy, and only an accepted dialog passes them to the
    // model.
    PageSetup page = model_.reportTemplate().page;
    if (editPageSetup(page, this, report_.host()))
        model_.setPage(page);
}

void DesignerWindow::preview()
{
    scene_->commitEdit();
    // The report is given the template with the current edits, so the preview shows what is on
    // screen. A ReportError while showing is reported through the host rather than passed on.
    report_.setReportTemplate(model_.reportTemplate());
    try {
        reportui::showReport(report_, this, printer_);
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
    }
}

// Returns its remarks to the caller: the error text alone when preparing fails, otherwise the
// warnings. With no warnings the user is told the page count instead.
QStringList DesignerWindow::check()
{
    scene_->commitEdit();
    report_.setReportTemplate(model_.reportTemplate());
    try {
        report_.PrepareReport();
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        return {e.text()};
    }
    if (report_.warnings().isEmpty())
        report_.host().showInformation(QStringLiteral("Дизайнер отчётов"),
                                       QStringLiteral("Замечаний нет: страниц %1.").arg(report_.prepared().pages.size()));
    else
        report_.showWarnings(this);
    return report_.warnings();
}

void DesignerWindow::done(int result)
{
    // Every way of closing the dialog passes through here. confirmDiscard can stop the close, and
    // files_.handBack runs only for a close that goes ahead.
    if (!confirmDiscard())
        return;
    files_.handBack();
    QDialog::done(result);
}

} // namespace tabulon::report
