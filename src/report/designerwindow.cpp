/*
 * Implements the modal report designer around a DesignerModel, which holds the template being
 * edited and its undo stack, shown by a DesignerScene in a DesignerView beside a PropertyPanel.
 * The toolbar commands change the model and then tell the scene what to select. The Report is the
 * link to files and the engine: before saving, previewing, checking or closing, the model's
 * template is copied into it with setReportTemplate, and after a successful open the model is
 * reset from it. The window title shows the file name and an asterisk while the model is modified.
 */
#include "designerwindow.h"

#include "designerscene.h"
#include "propertypanel.h"
#include "report.h"
#include "reporthost.h"
#include "reporterror.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tabulon::report {

namespace {

// Used by both the open and the save dialog; saveAs appends ".frf" itself when the chosen name has
// no suffix.
const QString kFilter = QStringLiteral("Шаблоны отчётов (*.frf)");

// Paper, orientation and margins; false when cancelled.
bool editPage(PageSetup &page, QWidget *parent)
{
    // The dialog lives on the stack and every widget is parented to it, so all of them are freed
    // when this function returns.
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Параметры страницы"));
    auto *form = new QFormLayout(&d);
    auto *paper = new QComboBox(&d);
    paper->addItems(PageSetup::paperNames());
    paper->setCurrentText(page.paper);
    form->addRow(QStringLiteral("Формат бумаги:"), paper);
    // Each spin box gets its range before its value, so a value outside the range is clamped on
    // display, e.g. a 3000 mm paper width shows as 2000.
    auto box = [&](double v, double min, double max) {
        auto *b = new QDoubleSpinBox(&d);
        b->setRange(min, max);
        b->setDecimals(1);
        b->setSuffix(QStringLiteral(" мм"));
        b->setValue(v);
        return b;
    };
    auto *width = box(page.paperWidth, 50, 2000);
    auto *height = box(page.paperHeight, 50, 2000);
    form->addRow(QStringLiteral("Ширина листа:"), width);
    form->addRow(QStringLiteral("Высота листа:"), height);
    auto *orientation = new QComboBox(&d);
    orientation->addItems({QStringLiteral("Книжная"), QStringLiteral("Альбомная")});
    orientation->setCurrentIndex(page.orientation == Orientation::Portrait ? 0 : 1);
    form->addRow(QStringLiteral("Ориентация:"), orientation);
    auto *left = box(page.leftMargin, 0, 100), *top = box(page.topMargin, 0, 100);
    auto *right = box(page.rightMargin, 0, 100), *bottom = box(page.bottomMargin, 0, 100);
    form->addRow(QStringLiteral("Поле слева:"), left);
    form->addRow(QStringLiteral("Поле сверху:"), top);
    form->addRow(QStringLiteral("Поле справа:"), right);
    form->addRow(QStringLiteral("Поле снизу:"), bottom);
    // A named paper fills width and height from a throwaway PageSetup; "Custom" keeps the numbers
    // already shown and is the only choice that lets them be edited.
    QObject::connect(paper, &QComboBox::currentTextChanged, &d, [&](const QString &name) {
        PageSetup p;
        if (p.setPaper(name) && name != u"Custom") {
            width->setValue(p.paperWidth);
            height->setValue(p.paperHeight);
        }
        width->setEnabled(name == u"Custom");
        height->setEnabled(name == u"Custom");
    });
    // The paper combo was set before the handler was connected, so the enabled state for the
    // starting paper has to be set here by hand.
    width->setEnabled(page.paper == u"Custom");
    height->setEnabled(page.paper == u"Custom");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // On cancel the caller's page is left untouched.
    if (d.exec() != QDialog::Accepted)
        return false;
    // Works on a copy, so the caller's page changes only after the size check below passes and any
    // PageSetup fields not in the dialog keep their values.
    PageSetup p = page;
    p.paper = paper->currentText();
    p.paperWidth = width->value();
    p.paperHeight = height->value();
    p.orientation = orientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
    p.leftMargin = left->value();
    p.topMargin = top->value();
    p.rightMargin = right->value();
    p.bottomMargin = bottom->value();
    // At least 20 mm must remain each way: if p.height() is 150 with top and bottom margins of 70,
    // only 10 mm remain and the edit is refused like a cancel, losing what was typed.
    if (p.contentWidth() < 20 || p.height() - p.topMargin - p.bottomMargin < 20) {
        QMessageBox::warning(parent, QStringLiteral("Параметры страницы"), QStringLiteral("Поля не оставляют места на странице."));
        return false;
    }
    page = p;
    return true;
}

} // namespace

DesignerWindow::DesignerWindow(Report &report, QWidget *parent) : QDialog(parent), report_(report)
{
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // An empty report starts with sensible bands, so a first-time user sees what goes where.
    model_.reset(report.reportTemplate().isEmpty() ? ReportTemplate::newReport() : report.reportTemplate());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    // The scene draws model_ and is built first because both the view and the property panel take
    // it.
    scene_ = new DesignerScene(model_, this);
    view_ = new DesignerView(scene_, split);
    split->addWidget(view_);
    auto *panelScroll = new QScrollArea(split);
    // The panel edits whatever the scene has selected and offers the fields of the report's data
    // source.
    panel_ = new PropertyPanel(*scene_, report.dataSource(), panelScroll);
    panelScroll->setWidget(panel_);
    panelScroll->setWidgetResizable(true);
    split->addWidget(panelScroll);
    // Extra width goes three parts to the drawing and one part to the panel.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    // Adds a toolbar action bound to slot; a shortcut is set only when one is given, as the
    // commands without one pass {}.
    auto act = [&](const QString &text, const QString &tip, QKeySequence key, auto slot) {
        QAction *a = bar->addAction(text, this, slot);
        a->setToolTip(tip);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };
    act(QStringLiteral("Новый"), QStringLiteral("Новый отчёт"), QKeySequence::New, [this] { newReport(); });
    act(QStringLiteral("Открыть..."), QStringLiteral("Открыть шаблон отчёта"), QKeySequence::Open, [this] { openReport(); });
    act(QStringLiteral("Сохранить"), QStringLiteral("Сохранить шаблон"), QKeySequence::Save, [this] { save(); });
    act(QStringLiteral("Сохранить как..."), QStringLiteral("Сохранить шаблон в другой файл"), QKeySequence::SaveAs, [this] { saveAs(); });
    bar->addSeparator();
    // The undo stack's own actions enable and disable themselves and take the text of the next
    // step.
    QAction *undo = model_.undoStack()->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = model_.undoStack()->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setShortcut(QKeySequence::Redo);
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    // Each band kind's action stores the kind as an int, so the aboutToShow handler can map the
    // action back to the kind.
    bandMenu_ = new QMenu(this);
    for (BandKind kind : allBandKinds())
        bandMenu_->addAction(bandKindTitle(kind), this, [this, kind] { addBand(kind); })->setData(int(kind));
    // Re-evaluated every time the menu opens, so a kind already in the template is greyed out and
    // stays greyed only while it exists.
    connect(bandMenu_, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : bandMenu_->actions())
            a->setEnabled(!model_.band(BandKind(a->data().toInt())));
    });
    auto *bandButton = new QToolButton(bar);
    bandButton->setText(QStringLiteral("Добавить полосу"));
    bandButton->setToolTip(QStringLiteral("Добавить полосу отчёта"));
    bandButton->setMenu(bandMenu_);
    // Clicking the button opens the menu at once; the button has no action of its own.
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    act(QStringLiteral("Удалить полосу"), QStringLiteral("Удалить выбранную полосу со всем содержимым"), {}, [this] { removeSelectedBand(); });
    bar->addSeparator();
    act(QStringLiteral("Текст"), QStringLiteral("Добавить текст в выбранную полосу (или дважды щёлкните по полосе)"), {}, [this] { addText(); });
    act(QStringLiteral("Линия"), QStringLiteral("Добавить линию в выбранную полосу"), {}, [this] { addLine(); });
    act(QStringLiteral("Поле..."), QStringLiteral("Вставить поле данных в текст"), {}, [this] { panel_->chooseField(); });
    act(QStringLiteral("Удалить"), QStringLiteral("Удалить выбранный объект"), {}, [this] { deleteSelected(); });
    bar->addSeparator();
    act(QStringLiteral("Страница..."), QStringLiteral("Формат бумаги, ориентация и поля"), {}, [this] { pageSetup(); });
    act(QStringLiteral("Просмотр"), QStringLiteral("Предварительный просмотр с данными"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] { preview(); });
    act(QStringLiteral("Проверить"), QStringLiteral("Подготовить отчет с данными и показать замечания"), QKeySequence(Qt::Key_F9), [this] { check(); });
    bar->addSeparator();
    act(QStringLiteral("Закрыть"), QStringLiteral("Закрыть дизайнер"), {}, [this] { close(); });

    // A double click on a band ends here: the scene asks and the panel puts the cursor into its
    // text editor.
    connect(scene_, &DesignerScene::editTextRequested, panel_, &PropertyPanel::focusText);
    // Saving, or undoing back to the saved state, flips the clean state and refreshes the asterisk
    // in the title.
    connect(model_.undoStack(), &QUndoStack::cleanChanged, this, &DesignerWindow::updateTitle);
    updateTitle();
    resize(1200, 850);
}

void DesignerWindow::updateTitle()
{
    // An empty FileName shows as "Untitled"; otherwise only the file part is shown, e.g.
    // "/docs/sales.frf" while modified gives "sales.frf *".
    const QString name = report_.FileName().isEmpty() ? QStringLiteral("Untitled") : QFileInfo(report_.FileName()).fileName();
    setWindowTitle(QStringLiteral("Дизайнер отчётов — %1%2").arg(name, model_.isModified() ? QStringLiteral(" *") : QString()));
}

bool DesignerWindow::confirmDiscard()
{
    // With nothing modified there is nothing to ask about.
    if (!model_.isModified())
        return true;
    const auto answer = QMessageBox::question(this, QStringLiteral("Дизайнер отчётов"), QStringLiteral("Сохранить изменения в отчёте?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel)
        return false;
    // No discards the changes; Yes counts only if the save works, and save can itself end in a
    // cancelled Save As dialog, which also keeps the designer where it was.
    return answer == QMessageBox::No || save();
}

void DesignerWindow::newReport()
{
    if (!confirmDiscard())
        return;
    // The new template replaces the edits in the model only; the Report keeps its old template
    // until a save, preview, check or close.
    model_.reset(ReportTemplate::newReport());
    // "Untitled" rather than an empty name; save() treats that name as never saved and asks for a
    // path.
    report_.SetFileName(QStringLiteral("Untitled"));
    updateTitle();
}

bool DesignerWindow::openReport()
{
    if (!confirmDiscard())
        return false;
    // The dialog starts in the folder of the current file. If the user answered No above and then
    // cancels here, the model still holds the unsaved edits and stays modified.
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть шаблон"), QFileInfo(report_.FileName()).absolutePath(), kFilter);
    if (path.isEmpty())
        return false;
    try {
        // On a false return or an error the model is not reset, so the open template stays in the
        // designer.
        if (!report_.LoadFromFile(path))
            return false;
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        return false;
    }
    // Only after a successful load does the model take the template that the Report now holds.
    model_.reset(report_.reportTemplate());
    updateTitle();
    return true;
}

bool DesignerWindow::saveTo(const QString &path)
{
    // SaveToFile writes the Report's template, so the model's one has to be copied in first.
    report_.setReportTemplate(model_.reportTemplate());
    try {
        report_.SaveToFile(path);
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        // A failed write leaves the model marked as modified.
        return false;
    }
    model_.setSaved();
    // The title is refreshed here directly, not only through the cleanChanged signal.
    updateTitle();
    return true;
}

bool DesignerWindow::save()
{
    const QFileInfo info(report_.FileName());
    // Empty names, relative names such as "reports/a.frf" and the "Untitled" placeholder all go
    // through the Save As dialog.
    if (report_.FileName().isEmpty() || !info.isAbsolute() || info.fileName() == u"Untitled")
        return saveAs();
    return saveTo(report_.FileName());
}

bool DesignerWindow::saveAs()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить шаблон"), report_.FileName(), kFilter);
    if (path.isEmpty())
        return false;
    // "sales" becomes "sales.frf"; a name with any suffix, such as "sales.txt", is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".frf");
    return saveTo(path);
}

BandKind DesignerWindow::targetBand()
{
    // A selected object counts as a selection of the band it lies in.
    if (const auto sel = scene_->selection())
        return sel->band;
    // Without a selection, the first band present in this order wins; then the template's first
    // band; and with no bands at all a report title band is created, so addText and addLine always
    // have a band to use.
    for (BandKind k : {BandKind::DetailData, BandKind::MasterData, BandKind::ReportTitle})
        if (model_.band(k))
            return k;
    if (!model_.reportTemplate().bands.empty())
        return model_.reportTemplate().bands.front().kind;
    model_.addBand(BandKind::ReportTitle);
    return BandKind::ReportTitle;
}

void DesignerWindow::addBand(BandKind kind)
{
    // The new band is selected only when the model actually added it.
    if (model_.addBand(kind))
        scene_->select(Selection{kind, -1});
}

void DesignerWindow::removeSelectedBand()
{
    const auto sel = scene_->selection();
    if (!sel)
        return;
    // The band goes with all its objects, so the selection that pointed into it is cleared.
    model_.removeBand(sel->band);
    scene_->select(std::nullopt);
}

void DesignerWindow::addText()
{
    const BandKind band = targetBand();
    const Band *b = model_.band(band);
    // Text height follows the band but is clamped to 3..6 mm, and is 6 mm when the band is
    // missing: a 4 mm band gives 4, a 10 mm band 6, a 2 mm band 3.
    const double h = std::min(6.0, std::max(3.0, b ? b->height : 6.0));
    const int i = model_.addObject(band, ReportObject::textBox(QRectF(0, 0, 40, h), QStringLiteral("Текст")));
    // addObject returns the new object's index in its band, which selects it.
    scene_->select(Selection{band, i});
    // The cursor goes into the panel's text editor so the user can type right away.
    panel_->focusText();
}

void DesignerWindow::addLine()
{
    const BandKind band = targetBand();
    const double w = model_.reportTemplate().page.contentWidth();
    // A horizontal line at the band's top running across the page's whole content width.
    const int i = model_.addObject(band, ReportObject::line(QPointF(0, 0), QPointF(w, 0)));
    scene_->select(Selection{band, i});
}

void DesignerWindow::deleteSelected()
{
    const auto sel = scene_->selection();
    // Only objects are deleted here; a selected band is left alone, since removing bands is
    // removeSelectedBand's job.
    if (!sel || sel->object < 0)
        return;
    model_.removeObject(sel->band, sel->object);
    // The band the object was in stays selected.
    scene_->select(Selection{sel->band, -1});
}

void DesignerWindow::pageSetup()
{
    PageSetup page = model_.reportTemplate().page;
    // The model is touched only when the dialog was accepted and its sizes passed the check.
    if (editPage(page, this))
        model_.setPage(page);
}

void DesignerWindow::preview()
{
    // The preview uses the template as it is in the designer, saved or not.
    report_.setReportTemplate(model_.reportTemplate());
    try {
        report_.ShowReport(this);
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
    }
}

QStringList DesignerWindow::check()
{
    report_.setReportTemplate(model_.reportTemplate());
    try {
        report_.PrepareReport();
    } catch (const ReportError &e) {
        report_.host().showError(e.text());
        // On an error the returned list holds that single error text.
        return {e.text()};
    }
    // With no warnings a message states the number of prepared pages; otherwise the Report shows
    // its warnings.
    if (report_.warnings().isEmpty())
        report_.host().showInformation(QStringLiteral("Дизайнер отчётов"),
                                       QStringLiteral("Замечаний нет: страниц %1.").arg(report_.prepared().pages.size()));
    else
        report_.showWarnings(this);
    return report_.warnings();
}

// QDialog routes OK, Cancel and the window's close button through done, so every way out asks
// about unsaved changes.
void DesignerWindow::done(int result)
{
    // Cancel in that question keeps the designer open.
    if (!confirmDiscard())
        return;
    // Even after answering No, the unsaved template is copied into the Report before the dialog
    // closes.
    report_.setReportTemplate(model_.reportTemplate());
    QDialog::done(result);
}

} // namespace tabulon::report
