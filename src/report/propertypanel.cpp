/*
 * Builds the designer's property panel: one group box for the selected band and one for the
 * selected object, whose widgets mirror the DesignerScene's current selection. refresh copies the
 * model's values into the widgets with filling_ set, so the change signals those setters raise are
 * ignored. Each user edit instead calls applyBand or applyObject, which read the widgets back and
 * send the change to the DesignerModel. The scene's selectionMoved signal triggers refresh, and
 * the constructor calls it once so the panel starts in step with the selection.
 */
#include "propertypanel.h"

#include "dataset.h"
#include "fieldchooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon::report {

// Shared by the band height, frame width and position fields. With keyboard tracking off,
// valueChanged fires when editing ends or on a step, not on each typed digit, so one edit makes
// one model change rather than one per keystroke.
QDoubleSpinBox *PropertyPanel::lengthBox(double min, double max)
{
    auto *b = new QDoubleSpinBox(this);
    b->setRange(min, max);
    b->setDecimals(1);
    b->setSingleStep(0.5);
    b->setSuffix(QStringLiteral(" мм"));
    b->setKeyboardTracking(false);
    return b;
}

PropertyPanel::PropertyPanel(DesignerScene &scene, ReportDataSource *source, QWidget *parent)
    : QWidget(parent), scene_(scene), source_(source)
{
    auto *layout = new QVBoxLayout(this);

    bandGroup_ = new QGroupBox(QStringLiteral("Полоса"), this);
    auto *bf = new QFormLayout(bandGroup_);
    bandKind_ = new QLabel(bandGroup_);
    bf->addRow(QStringLiteral("Вид:"), bandKind_);
    dataSet_ = new QComboBox(bandGroup_);
    // The empty first item lets a data band be given no data set.
    dataSet_->addItem(QString());
    // Without a source only the empty item is offered here; refresh may still append a band's own
    // data set name.
    if (source_)
        dataSet_->addItems(source_->dataSetNames());
    dataSet_->setToolTip(QStringLiteral("Строки какого набора данных печатает полоса"));
    bf->addRow(QStringLiteral("Набор данных:"), dataSet_);
    bandHeight_ = lengthBox(0, 500);
    bf->addRow(QStringLiteral("Высота:"), bandHeight_);
    stretch_ = new QCheckBox(QStringLiteral("Растягивать по тексту"), bandGroup_);
    bf->addRow(stretch_);
    repeat_ = new QCheckBox(QStringLiteral("Повторять на каждой странице"), bandGroup_);
    bf->addRow(repeat_);
    layout->addWidget(bandGroup_);

    objectGroup_ = new QGroupBox(QStringLiteral("Объект"), this);
    auto *of = new QFormLayout(objectGroup_);
    text_ = new QLineEdit(objectGroup_);
    text_->setToolTip(QStringLiteral("Текст; поля данных в квадратных скобках, например [Data.\"InstrumentName\"]"));
    auto *fieldButton = new QPushButton(QStringLiteral("Вставить поле..."), objectGroup_);
    of->addRow(QStringLiteral("Текст:"), text_);
    of->addRow(QString(), fieldButton);
    family_ = new QFontComboBox(objectGroup_);
    of->addRow(QStringLiteral("Шрифт:"), family_);
    // Not a lengthBox: font sizes are in points, not millimetres.
    size_ = new QDoubleSpinBox(objectGroup_);
    size_->setRange(4, 72);
    size_->setDecimals(1);
    size_->setSuffix(QStringLiteral(" пт"));
    size_->setKeyboardTracking(false);
    of->addRow(QStringLiteral("Размер:"), size_);
    auto *styles = new QHBoxLayout;
    bold_ = new QCheckBox(QStringLiteral("Жирный"), objectGroup_);
    italic_ = new QCheckBox(QStringLiteral("Курсив"), objectGroup_);
    underline_ = new QCheckBox(QStringLiteral("Подчёркнутый"), objectGroup_);
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    styles->addWidget(underline_);
    of->addRow(styles);
    align_ = new QComboBox(objectGroup_);
    align_->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю")});
    of->addRow(QStringLiteral("По горизонтали:"), align_);
    valign_ = new QComboBox(objectGroup_);
    valign_->addItems({QStringLiteral("Сверху"), QStringLiteral("По середине"), QStringLiteral("Снизу")});
    of->addRow(QStringLiteral("По вертикали:"), valign_);
    wrap_ = new QCheckBox(QStringLiteral("Переносить слова"), objectGroup_);
    of->addRow(wrap_);
    auto *frame = new QHBoxLayout;
    frameLeft_ = new QCheckBox(QStringLiteral("Слева"), objectGroup_);
    frameTop_ = new QCheckBox(QStringLiteral("Сверху"), objectGroup_);
    frameRight_ = new QCheckBox(QStringLiteral("Справа"), objectGroup_);
    frameBottom_ = new QCheckBox(QStringLiteral("Снизу"), objectGroup_);
    for (QCheckBox *c : {frameLeft_, frameTop_, frameRight_, frameBottom_})
        frame->addWidget(c);
    of->addRow(QStringLiteral("Рамка:"), frame);
    auto *frameAll = new QPushButton(QStringLiteral("Вся рамка"), objectGroup_);
    auto *frameNone = new QPushButton(QStringLiteral("Без рамки"), objectGroup_);
    auto *frameButtons = new QHBoxLayout;
    frameButtons->addWidget(frameAll);
    frameButtons->addWidget(frameNone);
    of->addRow(QString(), frameButtons);
    // One box serves both a text box's frame width and a line's width (see refresh and
    // applyObject). Two decimals and 0.1 mm steps override lengthBox's settings.
    frameWidth_ = lengthBox(0, 5);
    frameWidth_->setDecimals(2);
    frameWidth_->setSingleStep(0.1);
    of->addRow(QStringLiteral("Толщина линий:"), frameWidth_);
    x_ = lengthBox(-1000, 1000);
    y_ = lengthBox(-1000, 1000);
    w_ = lengthBox(-1000, 1000);
    h_ = lengthBox(-1000, 1000);
    of->addRow(QStringLiteral("Слева:"), x_);
    of->addRow(QStringLiteral("Сверху:"), y_);
    of->addRow(QStringLiteral("Ширина:"), w_);
    of->addRow(QStringLiteral("Высота:"), h_);
    layout->addWidget(objectGroup_);
    layout->addStretch(1);

    // Every band widget calls the same applyBand, which compares each setting with the model and
    // sends only the ones that differ.
    connect(dataSet_, &QComboBox::currentTextChanged, this, [this] { applyBand(); });
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this] { applyBand(); });
    connect(stretch_, &QCheckBox::toggled, this, [this] { applyBand(); });
    connect(repeat_, &QCheckBox::toggled, this, [this] { applyBand(); });
    // editingFinished fires on Enter or loss of focus, so the text reaches the model once per
    // edit, not per keystroke.
    connect(text_, &QLineEdit::editingFinished, this, [this] { applyObject(QStringLiteral("Изменить текст")); });
    connect(fieldButton, &QPushButton::clicked, this, &PropertyPanel::chooseField);
    connect(family_, &QFontComboBox::currentFontChanged, this, [this] { applyObject(QStringLiteral("Шрифт")); });
    connect(size_, &QDoubleSpinBox::valueChanged, this, [this] { applyObject(QStringLiteral("Размер шрифта")); });
    for (QCheckBox *c : {bold_, italic_, underline_})
        connect(c, &QCheckBox::toggled, this, [this] { applyObject(QStringLiteral("Начертание")); });
    connect(wrap_, &QCheckBox::toggled, this, [this] { applyObject(QStringLiteral("Перенос слов")); });
    connect(align_, &QComboBox::currentIndexChanged, this, [this] { applyObject(QStringLiteral("Выравнивание")); });
    connect(valign_, &QComboBox::currentIndexChanged, this, [this] { applyObject(QStringLiteral("Выравнивание")); });
    for (QCheckBox *c : {frameLeft_, frameTop_, frameRight_, frameBottom_})
        connect(c, &QCheckBox::toggled, this, [this] { applyObject(QStringLiteral("Рамка")); });
    // With filling_ set, the four toggled signals are ignored, so "whole frame" or "no frame"
    // makes a single applyObject call and one model change instead of up to four.
    auto setFrame = [this](bool on) {
        filling_ = true;
        for (QCheckBox *c : {frameLeft_, frameTop_, frameRight_, frameBottom_})
            c->setChecked(on);
        filling_ = false;
        applyObject(QStringLiteral("Рамка"));
    };
    connect(frameAll, &QPushButton::clicked, this, [setFrame] { setFrame(true); });
    connect(frameNone, &QPushButton::clicked, this, [setFrame] { setFrame(false); });
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this] { applyObject(QStringLiteral("Рамка")); });
    for (QDoubleSpinBox *b : {x_, y_, w_, h_})
        connect(b, &QDoubleSpinBox::valueChanged, this, [this] { applyObject(QStringLiteral("Положение и размер")); });
    connect(&scene_, &DesignerScene::selectionMoved, this, &PropertyPanel::refresh);
    refresh();
}

void PropertyPanel::refresh()
{
    // Kept set throughout: otherwise each setter below would write back at once, e.g. setting x_
    // would send an object with the previous y_, w_ and h_ still in the boxes.
    filling_ = true;
    const auto sel = scene_.selection();
    const DesignerModel &model = scene_.model();
    const Band *band = sel ? model.band(sel->band) : nullptr;
    // With no selection, or a band the model does not find, the group is disabled but keeps its
    // last values; only the kind label is cleared.
    bandGroup_->setEnabled(band);
    if (band) {
        bandKind_->setText(bandKindTitle(band->kind));
        dataSet_->setEnabled(isDataBand(band->kind));
        // A non-editable QComboBox selects only an existing item. When the band names a data set
        // the source does not list, the name is appended so it still shows; the added item stays
        // in the list afterwards.
        dataSet_->setCurrentText(band->dataSet);
        if (dataSet_->currentText() != band->dataSet) {
            dataSet_->addItem(band->dataSet);
            dataSet_->setCurrentText(band->dataSet);
        }
        bandHeight_->setValue(band->height);
        stretch_->setChecked(band->stretch);
        repeat_->setChecked(band->repeatOnNewPage);
    } else {
        bandKind_->clear();
    }
    // A negative object index means the band itself is selected, so the object group is disabled.
    const ReportObject *o = sel && sel->object >= 0 ? model.object(sel->band, sel->object) : nullptr;
    objectGroup_->setEnabled(o);
    if (o) {
        const bool text = o->kind == ObjectKind::Text;
        // For a non-text object only the width box and the four position and size boxes stay
        // enabled.
        for (QWidget *w : std::initializer_list<QWidget *>{text_, family_, size_, bold_, italic_, underline_, wrap_, align_, valign_,
                                                           frameLeft_, frameTop_, frameRight_, frameBottom_})
            w->setEnabled(text);
        text_->setText(o->text);
        family_->setCurrentFont(QFont(o->font.family));
        size_->setValue(o->font.size);
        bold_->setChecked(o->font.bold);
        italic_->setChecked(o->font.italic);
        underline_->setChecked(o->font.underline);
        wrap_->setChecked(o->wordWrap);
        // The combo's item order must follow the HAlign and VAlign values, since the index is cast
        // both ways here and in applyObject.
        align_->setCurrentIndex(int(o->align));
        valign_->setCurrentIndex(int(o->valign));
        frameLeft_->setChecked(o->frame.left);
        frameTop_->setChecked(o->frame.top);
        frameRight_->setChecked(o->frame.right);
        frameBottom_->setChecked(o->frame.bottom);
        frameWidth_->setValue(text ? o->frame.width : o->lineWidth);
        x_->setValue(o->rect.x());
        y_->setValue(o->rect.y());
        w_->setValue(o->rect.width());
        h_->setValue(o->rect.height());
    } else {
        text_->clear();
    }
    filling_ = false;
}

void PropertyPanel::applyBand()
{
    // Ignored while refresh is filling the widgets or when nothing is selected. The model is
    // addressed by the band's kind; stretch and repeat always go together in one call.
    const auto sel = scene_.selection();
    if (filling_ || !sel)
        return;
    DesignerModel &model = scene_.model();
    const Band *band = model.band(sel->band);
    if (!band)
        return;
    // Only data bands have their data set written; the disabled combo of other kinds is ignored.
    if (isDataBand(band->kind) && dataSet_->currentText() != band->dataSet)
        model.setBandDataSet(band->kind, dataSet_->currentText());
    // The box holds one decimal, so a height such as 12.34 is shown as 12.3 and is written back as
    // 12.3 when another band setting changes.
    if (bandHeight_->value() != band->height)
        model.setBandHeight(band->kind, bandHeight_->value());
    if (stretch_->isChecked() != band->stretch || repeat_->isChecked() != band->repeatOnNewPage)
        model.setBandOptions(band->kind, stretch_->isChecked(), repeat_->isChecked());
}

void PropertyPanel::applyObject(const QString &what)
{
    const auto sel = scene_.selection();
    // Nothing is sent while the band alone is selected.
    if (filling_ || !sel || sel->object < 0)
        return;
    DesignerModel &model = scene_.model();
    const ReportObject *current = model.object(sel->band, sel->object);
    if (!current)
        return;
    // Works on a copy of the model's object: every field is read back from the panel, whichever
    // one changed, and the whole object goes to changeObject with what naming the change. A
    // non-text object takes only its line width and rectangle from the panel; its text and font
    // keep the model's values.
    ReportObject o = *current;
    if (o.kind == ObjectKind::Text) {
        o.text = text_->text();
        o.font.family = family_->currentFont().family();
        o.font.size = size_->value();
        o.font.bold = bold_->isChecked();
        o.font.italic = italic_->isChecked();
        o.font.underline = underline_->isChecked();
        o.wordWrap = wrap_->isChecked();
        o.align = HAlign(align_->currentIndex());
        o.valign = VAlign(valign_->currentIndex());
        o.frame.left = frameLeft_->isChecked();
        o.frame.top = frameTop_->isChecked();
        o.frame.right = frameRight_->isChecked();
        o.frame.bottom = frameBottom_->isChecked();
        o.frame.width = frameWidth_->value();
    } else {
        o.lineWidth = frameWidth_->value();
    }
    o.rect = QRectF(x_->value(), y_->value(), w_->value(), h_->value());
    model.changeObject(sel->band, sel->object, o, what);
}

void PropertyPanel::chooseField()
{
    FieldChooser chooser(source_, this);
    // Cancelling, or a chooser that gives an empty reference, leaves the text unchanged.
    if (chooser.exec() != QDialog::Accepted || chooser.reference().isEmpty())
        return;
    // insert replaces any selected text at the cursor. It does not raise editingFinished, so the
    // change is applied here directly.
    text_->insert(chooser.reference());
    applyObject(QStringLiteral("Вставить поле"));
}

// Selecting everything makes typing replace the whole text; it reaches the model on
// editingFinished.
void PropertyPanel::focusText()
{
    text_->setFocus();
    text_->selectAll();
}

} // namespace tabulon::report
