/*
 * Keeps the designer's inspector in step with the scene: it shows either the current band's
 * settings or the values the selected objects share, and turns each user edit back into a model
 * change. refresh() reads the model into every widget while filling_ is set, and applyBand,
 * applyObjects and the band-height handler all return early while that flag is up, so the signals
 * fired by filling are never taken as edits. Band edits go to the scene's current band through
 * changeBand. Object edits collect the selected refs and pass them with one editing lambda to
 * changeObjects. The model's changed signal and the scene's currentChanged signal both call
 * refresh again, so the panel also follows changes made elsewhere.
 */
#include "propertypanel.h"

#include "report/dataset.h"
#include "fieldchooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace tabulon::report {

namespace {

// Placeholder shown in the text, format and print-condition editors when the selected objects hold
// different values; the editor itself is left empty.
const QString kMixed = QStringLiteral("(разные)");

// The value all selected objects share; nullopt when they differ.
template<typename T, typename Get>
std::optional<T> common(const QList<const ReportObject *> &objects, Get get)
{
    // Stays empty until the first object is read, so an empty list gives nullopt just as differing
    // values do.
    std::optional<T> value;
    for (const ReportObject *o : objects) {
        const T v = get(*o);
        // Compares with == only, so doubles must match exactly: widths 10.0 and 10.05 count as
        // mixed and leave the box blank.
        if (value && !(*value == v))
            return std::nullopt;
        value = v;
    }
    return value;
}

void showCheck(QCheckBox *box, std::optional<bool> value)
{
    // The box is tristate only while the values differ, so a user click on a box with one shared
    // value can never reach the partial state.
    box->setTristate(!value);
    // nullopt maps to PartiallyChecked, true to Checked and false to Unchecked.
    box->setCheckState(!value ? Qt::PartiallyChecked : *value ? Qt::Checked : Qt::Unchecked);
}

void showNumber(QDoubleSpinBox *box, std::optional<double> value)
{
    // A blank box for values that differ: the minimum shows as nothing.
    box->setSpecialValueText(value ? QString() : QStringLiteral(" "));
    // A mixed value parks the box at its minimum, which the special text shows as a blank; a
    // shared value clears that text, so a real minimum (for example x = 0) still shows as a
    // number. For example, objects at x 5 and 12 set x_ to 0 and display blank.
    box->setValue(value ? *value : box->minimum());
}

void showLine(QLineEdit *edit, std::optional<QString> value)
{
    // Differing values leave the editor empty; the placeholder set next marks them as mixed.
    edit->setText(value.value_or(QString()));
    edit->setPlaceholderText(value ? QString() : kMixed);
}

} // namespace

// Leaving the editor always emits editingFinished; commitText then checks the document's modified
// flag, so focus moving away without a change does nothing.
void PanelTextEdit::focusOutEvent(QFocusEvent *e)
{
    QPlainTextEdit::focusOutEvent(e);
    Q_EMIT editingFinished();
}

void PanelTextEdit::keyPressEvent(QKeyEvent *e)
{
    // Ctrl with Return or keypad Enter commits without inserting a newline, while a plain Return
    // still reaches the base class and breaks the line.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() & Qt::ControlModifier) {
        Q_EMIT editingFinished();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Builds a millimetre spin box with one decimal and a 0.5 step. With keyboard tracking off,
// valueChanged fires on Enter or focus loss, not on each keystroke, so typing 125 applies once
// instead of as 1, 12 and 125.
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

// Connects to clicked, which setCheckState in refresh does not emit, so only a user click reaches
// applyObjects.
void PropertyPanel::connectCheck(QCheckBox *box, const QString &what, const std::function<void(ReportObject &, bool)> &set)
{
    connect(box, &QCheckBox::clicked, this, [this, box, what, set] {
        // Dropping tristate here means the next refresh starts from two states again if the values
        // now agree.
        box->setTristate(false); // a mixed box becomes a choice for all
        // Any state but Unchecked counts as on, so a click on a mixed box applies the same boolean
        // to every selected text box.
        const bool on = box->checkState() != Qt::Unchecked;
        applyObjects(what, [&](ReportObject &o) { set(o, on); });
    });
}

// Band boxes are never tristate, so the checked flag that clicked carries is used as it is.
void PropertyPanel::connectBandCheck(QCheckBox *box, const QString &what, const std::function<void(Band &, bool)> &set)
{
    connect(box, &QCheckBox::clicked, this, [this, what, set](bool on) { applyBand(what, [&](Band &b) { set(b, on); }); });
}

// Builds the band group and the object group first, then wires every editor, then connects refresh
// to the scene and the model and fills the panel once.
PropertyPanel::PropertyPanel(DesignerScene &scene, ReportDataSource *source, QWidget *parent)
    : QWidget(parent), scene_(scene), source_(source)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    nothing_ = new QLabel(QStringLiteral("Выберите полосу или объекты: щелчок, рамка мышью, Shift или Ctrl — добавить к выбору."), this);
    nothing_->setWordWrap(true);
    layout->addWidget(nothing_);

    bandGroup_ = new QGroupBox(QStringLiteral("Полоса"), this);
    auto *bf = new QFormLayout(bandGroup_);
    bf->setRowWrapPolicy(QFormLayout::DontWrapRows);
    bandKind_ = new QLabel(bandGroup_);
    bandKind_->setWordWrap(true);
    bf->addRow(QStringLiteral("Вид:"), bandKind_);
    dataSet_ = new QComboBox(bandGroup_);
    // The empty first item lets a band have no data set: choosing it stores an empty name.
    dataSet_->addItem(QString());
    // With no data source the list holds only the empty item until refresh adds a band's own name.
    if (source_)
        dataSet_->addItems(source_->dataSetNames());
    dataSet_->setToolTip(QStringLiteral("Строки какого набора данных печатает полоса"));
    bf->addRow(QStringLiteral("Данные:"), dataSet_);
    // The minimum set here is raised in refresh to the bottom of the band's content.
    bandHeight_ = lengthBox(0, 500);
    bf->addRow(QStringLiteral("Высота:"), bandHeight_);
    condition_ = new QLineEdit(bandGroup_);
    condition_->setToolTip(QStringLiteral("Новая группа начинается, когда меняется значение, например [Data.\"mt_id\"]"));
    condition_->setPlaceholderText(QStringLiteral("[Data.\"поле\"]"));
    bf->addRow(QStringLiteral("Условие:"), condition_);
    groupList_ = new QComboBox(bandGroup_);
    // The row indexes 0 to 2 are the values stored in Band::list; refresh clamps the stored value
    // into that range.
    groupList_->addItems({QStringLiteral("строки 1-го уровня"), QStringLiteral("строки 2-го уровня"), QStringLiteral("строки 3-го уровня")});
    groupList_->setToolTip(QStringLiteral("Строки какого списка группа делит на части"));
    bf->addRow(QStringLiteral("Делит:"), groupList_);
    stretch_ = new QCheckBox(QStringLiteral("Растягивать по тексту"), bandGroup_);
    repeat_ = new QCheckBox(QStringLiteral("Повторять на новой странице"), bandGroup_);
    firstPage_ = new QCheckBox(QStringLiteral("Печатать на первой странице"), bandGroup_);
    keepTogether_ = new QCheckBox(QStringLiteral("Не разрывать группу"), bandGroup_);
    keepTogether_->setToolTip(QStringLiteral("Группа, которая помещается на страницу, не делится между страницами"));
    newPage_ = new QCheckBox(QStringLiteral("Каждая группа с новой страницы"), bandGroup_);
    for (QCheckBox *c : {stretch_, repeat_, firstPage_, keepTogether_, newPage_})
        bf->addRow(c);
    bandVisibleIf_ = new QLineEdit(bandGroup_);
    bandVisibleIf_->setToolTip(QStringLiteral("Полоса печатается, только когда это выражение истинно; пусто — всегда"));
    bf->addRow(QStringLiteral("Печатать, если:"), bandVisibleIf_);
    order_ = new QLineEdit(bandGroup_);
    order_->setToolTip(QStringLiteral("Строки печатаются по порядку этих значений, каждое в квадратных скобках, "
                                      "например [Data.\"InstrumentName\"] [Data.\"CustomInstrumentModel\"]; пусто — как в данных"));
    order_->setPlaceholderText(QStringLiteral("[Data.\"поле\"] [Data.\"поле\"]"));
    bf->addRow(QStringLiteral("Порядок строк:"), order_);
    layout->addWidget(bandGroup_);

    objectGroup_ = new QGroupBox(QStringLiteral("Объект"), this);
    auto *of = new QFormLayout(objectGroup_);
    of->setRowWrapPolicy(QFormLayout::DontWrapRows);
    text_ = new PanelTextEdit(objectGroup_);
    text_->setToolTip(QStringLiteral("Текст; поля данных в квадратных скобках, например [Data.\"InstrumentName\"]. Ctrl+Enter — готово"));
    text_->setTabChangesFocus(true);
    // Three text lines plus 12 pixels for the frame: with a line spacing of 16 the editor is 60
    // pixels high.
    text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 3 + 12);
    of->addRow(QStringLiteral("Текст:"), text_);
    auto *fieldButton = new QPushButton(QStringLiteral("Вставить поле..."), objectGroup_);
    fieldButton->setToolTip(QStringLiteral("Вставить поле данных, переменную или функцию в место курсора"));
    of->addRow(QString(), fieldButton);
    family_ = new QFontComboBox(objectGroup_);
    family_->setMinimumContentsLength(6);
    // Six characters keep the font box narrow, so it does not widen the panel beyond the other
    // rows.
    family_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    of->addRow(QStringLiteral("Шрифт:"), family_);
    size_ = new QDoubleSpinBox(objectGroup_);
    // Font size runs from 4 to 72 points; mixed sizes park the box at 4, which shows blank.
    size_->setRange(4, 72);
    size_->setDecimals(1);
    size_->setSuffix(QStringLiteral(" пт"));
    size_->setKeyboardTracking(false);
    of->addRow(QStringLiteral("Размер:"), size_);
    auto *styles = new QHBoxLayout;
    bold_ = new QCheckBox(QStringLiteral("Жирный"), objectGroup_);
    italic_ = new QCheckBox(QStringLiteral("Курсив"), objectGroup_);
    underline_ = new QCheckBox(QStringLiteral("Подчёркн."), objectGroup_);
    underline_->setToolTip(QStringLiteral("Подчёркнутый"));
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    styles->addWidget(underline_);
    of->addRow(styles);
    align_ = new QComboBox(objectGroup_);
    // Item order must match HAlign, because the handler casts the row index to HAlign and refresh
    // casts the value back to a row.
    align_->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю")});
    of->addRow(QStringLiteral("Гориз.:"), align_);
    valign_ = new QComboBox(objectGroup_);
    // Item order must match VAlign for the same index-to-enum cast.
    valign_->addItems({QStringLiteral("Сверху"), QStringLiteral("По середине"), QStringLiteral("Снизу")});
    of->addRow(QStringLiteral("Верт.:"), valign_);
    wrap_ = new QCheckBox(QStringLiteral("Переносить слова"), objectGroup_);
    of->addRow(wrap_);
    auto *frame = new QHBoxLayout;
    frameLeft_ = new QCheckBox(QStringLiteral("Л"), objectGroup_);
    frameTop_ = new QCheckBox(QStringLiteral("В"), objectGroup_);
    frameRight_ = new QCheckBox(QStringLiteral("П"), objectGroup_);
    frameBottom_ = new QCheckBox(QStringLiteral("Н"), objectGroup_);
    frameLeft_->setToolTip(QStringLiteral("Линия рамки слева"));
    frameTop_->setToolTip(QStringLiteral("Линия рамки сверху"));
    frameRight_->setToolTip(QStringLiteral("Линия рамки справа"));
    frameBottom_->setToolTip(QStringLiteral("Линия рамки снизу"));
    for (QCheckBox *c : {frameLeft_, frameTop_, frameRight_, frameBottom_})
        frame->addWidget(c);
    of->addRow(QStringLiteral("Рамка:"), frame);
    auto *frameAll = new QPushButton(QStringLiteral("Вся рамка"), objectGroup_);
    frameAll->setToolTip(QStringLiteral("Рамка со всех сторон"));
    auto *frameNone = new QPushButton(QStringLiteral("Без рамки"), objectGroup_);
    auto *frameButtons = new QHBoxLayout;
    frameButtons->addWidget(frameAll);
    frameButtons->addWidget(frameNone);
    of->addRow(QString(), frameButtons);
    // One box serves both line width and text frame width; two decimals and a 0.1 step replace the
    // lengthBox defaults.
    frameWidth_ = lengthBox(0, 5);
    frameWidth_->setDecimals(2);
    frameWidth_->setSingleStep(0.1);
    frameWidth_->setToolTip(QStringLiteral("Толщина рамки текста или толщина линии"));
    of->addRow(QStringLiteral("Толщина:"), frameWidth_);
    hideIfEmpty_ = new QCheckBox(QStringLiteral("Скрывать, если пусто"), objectGroup_);
    hideIfEmpty_->setToolTip(QStringLiteral("Текст с рамкой не печатается, когда его значение пустое"));
    of->addRow(hideIfEmpty_);
    format_ = new QComboBox(objectGroup_);
    // Editable, so any format string can be typed; the empty first item stands for no format.
    format_->setEditable(true);
    format_->addItems({QString(), QStringLiteral("dd.mm.yyyy"), QStringLiteral("mm.yyyy"), QStringLiteral("0"), QStringLiteral("0.00"),
                       QStringLiteral("# ##0.00")});
    format_->setToolTip(QStringLiteral("Формат значения для текста из одного выражения: дата dd.mm.yyyy, число 0.00"));
    of->addRow(QStringLiteral("Формат:"), format_);
    visibleIf_ = new QLineEdit(objectGroup_);
    visibleIf_->setToolTip(QStringLiteral("Объект печатается, только когда это выражение истинно; пусто — всегда"));
    of->addRow(QStringLiteral("Печатать, если:"), visibleIf_);
    x_ = lengthBox(0, 1000);
    y_ = lengthBox(0, 1000);
    // Width and height accept values down to -1000, while x and y start at 0; a mixed width
    // therefore parks the box at -1000 to show blank.
    w_ = lengthBox(-1000, 1000);
    h_ = lengthBox(-1000, 1000);
    auto *pos = new QHBoxLayout;
    pos->addWidget(x_);
    pos->addWidget(y_);
    auto *size = new QHBoxLayout;
    size->addWidget(w_);
    size->addWidget(h_);
    x_->setToolTip(QStringLiteral("Слева от края полосы"));
    y_->setToolTip(QStringLiteral("Сверху от верха полосы"));
    w_->setToolTip(QStringLiteral("Ширина"));
    h_->setToolTip(QStringLiteral("Высота"));
    of->addRow(QStringLiteral("X, Y:"), pos);
    of->addRow(QStringLiteral("Ш, В:"), size);
    layout->addWidget(objectGroup_);
    // The stretch keeps both groups packed at the top when the panel is taller than they are.
    layout->addStretch(1);

    // Bands.
    connect(dataSet_, &QComboBox::activated, this, [this] {
        // activated fires only on a user choice; picking the empty first item stores an empty
        // data-set name.
        const QString name = dataSet_->currentText();
        applyBand(QStringLiteral("Набор данных полосы"), [&](Band &b) { b.dataSet = name; });
    });
    // This goes straight to setBandHeight rather than through applyBand, so it checks filling_
    // itself.
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, [this](double h) {
        if (!filling_)
            scene_.model().setBandHeight(scene_.currentBand(), h);
    });
    connect(condition_, &QLineEdit::editingFinished, this, [this] {
        // Trimmed before storing, so a condition of only spaces is saved as empty.
        const QString text = condition_->text().trimmed();
        applyBand(QStringLiteral("Условие группы"), [&](Band &b) { b.condition = text; });
    });
    connect(groupList_, &QComboBox::activated, this, [this](int list) {
        if (filling_)
            return;
        // The group's bands move next to the list they split: the header stays chosen.
        const Band *b = scene_.model().band(scene_.currentBand());
        // The group number is read before the edit, because moving the band changes its index;
        // with no current band it is -1.
        const int group = b ? b->group : -1;
        applyBand(QStringLiteral("Список группы"), [&](Band &band) { band.list = list; });
        // The header's index is looked up again after the move and selected, so the panel keeps
        // showing that header.
        scene_.selectBand(scene_.model().reportTemplate().groupHeaderIndex(group));
    });
    connect(order_, &QLineEdit::editingFinished, this, [this] {
        const QString text = order_->text().trimmed();
        applyBand(QStringLiteral("Порядок строк"), [&](Band &b) { b.order = text; });
    });
    connect(bandVisibleIf_, &QLineEdit::editingFinished, this, [this] {
        const QString text = bandVisibleIf_->text().trimmed();
        applyBand(QStringLiteral("Условие печати полосы"), [&](Band &b) { b.visibleIf = text; });
    });
    connectBandCheck(stretch_, QStringLiteral("Растягивать полосу"), [](Band &b, bool on) { b.stretch = on; });
    connectBandCheck(repeat_, QStringLiteral("Повторять полосу"), [](Band &b, bool on) { b.repeatOnNewPage = on; });
    connectBandCheck(firstPage_, QStringLiteral("На первой странице"), [](Band &b, bool on) { b.printOnFirstPage = on; });
    connectBandCheck(keepTogether_, QStringLiteral("Не разрывать группу"), [](Band &b, bool on) { b.keepTogether = on; });
    connectBandCheck(newPage_, QStringLiteral("Группа с новой страницы"), [](Band &b, bool on) { b.startNewPage = on; });

    // Objects.
    connect(text_, &PanelTextEdit::editingFinished, this, &PropertyPanel::commitText);
    // The panel only emits the request here; chooseField is the method that opens the dialog and
    // inserts the result.
    connect(fieldButton, &QPushButton::clicked, this, &PropertyPanel::fieldRequested);
    connect(family_, &QFontComboBox::activated, this, [this] {
        // The family name is taken from the chosen QFont, not from the item text.
        const QString family = family_->currentFont().family();
        applyObjects(QStringLiteral("Шрифт"), [&](ReportObject &o) { o.font.family = family; });
    });
    // With keyboard tracking off this fires once per committed value; values set by refresh are
    // dropped in applyObjects because filling_ is set.
    connect(size_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyObjects(QStringLiteral("Размер шрифта"), [&](ReportObject &o) { o.font.size = v; });
    });
    connectCheck(bold_, QStringLiteral("Жирный"), [](ReportObject &o, bool on) { o.font.bold = on; });
    connectCheck(italic_, QStringLiteral("Курсив"), [](ReportObject &o, bool on) { o.font.italic = on; });
    connectCheck(underline_, QStringLiteral("Подчёркнутый"), [](ReportObject &o, bool on) { o.font.underline = on; });
    connectCheck(wrap_, QStringLiteral("Перенос слов"), [](ReportObject &o, bool on) { o.wordWrap = on; });
    connectCheck(hideIfEmpty_, QStringLiteral("Скрывать пустой"), [](ReportObject &o, bool on) { o.hideIfEmpty = on; });
    connectCheck(frameLeft_, QStringLiteral("Рамка"), [](ReportObject &o, bool on) { o.frame.left = on; });
    connectCheck(frameTop_, QStringLiteral("Рамка"), [](ReportObject &o, bool on) { o.frame.top = on; });
    connectCheck(frameRight_, QStringLiteral("Рамка"), [](ReportObject &o, bool on) { o.frame.right = on; });
    connectCheck(frameBottom_, QStringLiteral("Рамка"), [](ReportObject &o, bool on) { o.frame.bottom = on; });
    // Both frame buttons use the text-only default, so selected line objects keep their frames.
    connect(frameAll, &QPushButton::clicked, this, [this] { applyObjects(QStringLiteral("Рамка"), [](ReportObject &o) { o.frame.setAll(true); }); });
    connect(frameNone, &QPushButton::clicked, this, [this] { applyObjects(QStringLiteral("Без рамки"), [](ReportObject &o) { o.frame.setAll(false); }); });
    connect(align_, &QComboBox::activated, this, [this](int i) {
        applyObjects(QStringLiteral("Выравнивание"), [&](ReportObject &o) { o.align = HAlign(i); });
    });
    connect(valign_, &QComboBox::activated, this, [this](int i) {
        applyObjects(QStringLiteral("Выравнивание"), [&](ReportObject &o) { o.valign = VAlign(i); });
    });
    // textOnly is false here: line objects take the value as their line width, every other object
    // as its frame width, mirroring how refresh reads the box.
    connect(frameWidth_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyObjects(QStringLiteral("Толщина линий"), [&](ReportObject &o) {
            if (o.kind == ObjectKind::Line)
                o.lineWidth = v;
            else
                o.frame.width = v;
        }, false);
    });
    // Shared by a choice from the list and by finishing a typed entry, so both routes store the
    // trimmed text.
    auto formatChosen = [this] {
        const QString format = format_->currentText().trimmed();
        applyObjects(QStringLiteral("Формат значения"), [&](ReportObject &o) { o.displayFormat = format; });
    };
    connect(format_, &QComboBox::activated, this, formatChosen);
    connect(format_->lineEdit(), &QLineEdit::editingFinished, this, formatChosen);
    connect(visibleIf_, &QLineEdit::editingFinished, this, [this] {
        const QString text = visibleIf_->text().trimmed();
        // The print condition applies to every selected object, not only to text boxes.
        applyObjects(QStringLiteral("Условие печати"), [&](ReportObject &o) { o.visibleIf = text; }, false);
    });
    // The setter is taken as auto, so each of the four lambdas keeps its own type and is copied
    // into its connection.
    auto geometry = [this](QDoubleSpinBox *box, auto set) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, set](double v) {
            // Every selected object gets the same coordinate: setting x to 20 with three objects
            // selected moves all three left edges to 20.
            applyObjects(QStringLiteral("Положение и размер"), [&](ReportObject &o) { set(o.rect, v); }, false);
        });
    };
    // moveLeft and moveTop keep the size, while setWidth and setHeight keep the top-left corner,
    // so each box changes only one measure.
    geometry(x_, [](QRectF &r, double v) { r.moveLeft(v); });
    geometry(y_, [](QRectF &r, double v) { r.moveTop(v); });
    geometry(w_, [](QRectF &r, double v) { r.setWidth(v); });
    geometry(h_, [](QRectF &r, double v) { r.setHeight(v); });
    connect(&scene_, &DesignerScene::currentChanged, this, &PropertyPanel::refresh);
    // Any model change, including one from undo, refills the panel.
    connect(&scene_.model(), &DesignerModel::changed, this, &PropertyPanel::refresh);
    // Fills the editors once, so the panel matches the selection that exists at construction.
    refresh();
}

QSize PropertyPanel::minimumSizeHint() const
{
    // Wide enough for whichever group shows, so the panel never needs a sideways scroll.
    const QMargins m = layout()->contentsMargins();
    // Takes the wider of the two groups whether or not each is shown, so the panel's width does
    // not jump when the selection switches between a band and objects.
    const int w = std::max(bandGroup_->minimumSizeHint().width(), objectGroup_->minimumSizeHint().width());
    return QSize(w + m.left() + m.right(), QWidget::minimumSizeHint().height());
}

void PropertyPanel::refresh()
{
    // Held for the whole fill, since nearly every setter below emits signals that would otherwise
    // write values back to the model.
    filling_ = true;
    const DesignerModel &model = scene_.model();
    QList<const ReportObject *> objects;
    // Refs whose object the model no longer finds are skipped.
    for (ObjectRef r : scene_.selectedObjects())
        if (const ReportObject *o = model.object(r))
            objects.append(o);
    // Selected objects take priority: the band group appears only when no object is selected.
    const Band *band = objects.isEmpty() ? model.band(scene_.currentBand()) : nullptr;
    nothing_->setVisible(!band && objects.isEmpty());
    bandGroup_->setVisible(band);
    objectGroup_->setVisible(!objects.isEmpty());
    if (band) {
        bandGroup_->setTitle(QStringLiteral("Полоса"));
        bandKind_->setText(model.bandCaption(scene_.currentBand()));
        // These kinds decide which band editors are enabled: data bands take a data set and a row
        // order, group headers take the group settings, and page bands take the first-page setting
        // instead of repeating.
        const bool data = isDataBand(band->kind), groupHeader = band->kind == BandKind::GroupHeader;
        const bool page = band->kind == BandKind::PageHeader || band->kind == BandKind::PageFooter;
        dataSet_->setEnabled(data);
        dataSet_->setCurrentText(band->dataSet);
        // On this non-editable combo, setCurrentText does nothing when no item matches, so a name
        // not in the source's list is added as an item and selected.
        if (dataSet_->currentText() != band->dataSet) {
            dataSet_->addItem(band->dataSet);
            dataSet_->setCurrentText(band->dataSet);
        }
        // Raising the minimum may clamp the current value and emit valueChanged, which filling_
        // turns away; the band's height is then set.
        bandHeight_->setMinimum(contentBottom(*band));
        bandHeight_->setValue(band->height);
        stretch_->setChecked(band->stretch);
        repeat_->setChecked(band->repeatOnNewPage);
        repeat_->setEnabled(!page);
        firstPage_->setChecked(band->printOnFirstPage);
        firstPage_->setEnabled(page);
        condition_->setText(band->condition);
        condition_->setEnabled(groupHeader);
        // A stored list outside 0 to 2 is clamped: 5 shows the third row.
        groupList_->setCurrentIndex(std::clamp(band->list, 0, 2));
        groupList_->setEnabled(groupHeader);
        keepTogether_->setChecked(band->keepTogether);
        keepTogether_->setEnabled(groupHeader);
        newPage_->setChecked(band->startNewPage);
        newPage_->setEnabled(groupHeader);
        bandVisibleIf_->setText(band->visibleIf);
        order_->setText(band->order);
        order_->setEnabled(data);
    }
    if (!objects.isEmpty()) {
        objectGroup_->setTitle(objects.size() == 1 ? QStringLiteral("Объект") : QStringLiteral("Объекты: %1").arg(objects.size()));
        // Font, style, alignment, frame sides, format and text read only the text boxes; frame
        // width, print condition and geometry read every selected object.
        QList<const ReportObject *> texts;
        for (const ReportObject *o : objects)
            if (o->kind == ObjectKind::Text)
                texts.append(o);
        // These editors are disabled when the selection holds no text box, for example when only
        // lines are selected.
        for (QWidget *w : std::initializer_list<QWidget *>{text_, family_, size_, bold_, italic_, underline_, wrap_, align_, valign_,
                                                           frameLeft_, frameTop_, frameRight_, frameBottom_, hideIfEmpty_, format_})
            w->setEnabled(!texts.isEmpty());
        const auto text = common<QString>(texts, [](const ReportObject &o) { return o.text; });
        // The text is replaced only when it differs, because setPlainText resets the cursor.
        if (text_->toPlainText() != text.value_or(QString())) {
            text_->setPlainText(text.value_or(QString())); // else the cursor stays where it was
            // A field chosen before the user puts the cursor anywhere goes after the text, not before it.
            text_->moveCursor(QTextCursor::End);
        }
        text_->setPlaceholderText(text ? QString() : kMixed);
        // Marks the filled text as unmodified, so leaving the editor without typing commits
        // nothing.
        text_->document()->setModified(false);
        const auto family = common<QString>(texts, [](const ReportObject &o) { return o.font.family; });
        if (family)
            family_->setCurrentFont(QFont(*family));
        else
            family_->setCurrentIndex(-1);
        showNumber(size_, common<double>(texts, [](const ReportObject &o) { return o.font.size; }));
        showCheck(bold_, common<bool>(texts, [](const ReportObject &o) { return o.font.bold; }));
        showCheck(italic_, common<bool>(texts, [](const ReportObject &o) { return o.font.italic; }));
        showCheck(underline_, common<bool>(texts, [](const ReportObject &o) { return o.font.underline; }));
        showCheck(wrap_, common<bool>(texts, [](const ReportObject &o) { return o.wordWrap; }));
        showCheck(hideIfEmpty_, common<bool>(texts, [](const ReportObject &o) { return o.hideIfEmpty; }));
        showCheck(frameLeft_, common<bool>(texts, [](const ReportObject &o) { return o.frame.left; }));
        showCheck(frameTop_, common<bool>(texts, [](const ReportObject &o) { return o.frame.top; }));
        showCheck(frameRight_, common<bool>(texts, [](const ReportObject &o) { return o.frame.right; }));
        showCheck(frameBottom_, common<bool>(texts, [](const ReportObject &o) { return o.frame.bottom; }));
        const auto align = common<int>(texts, [](const ReportObject &o) { return int(o.align); });
        // -1 leaves the combo blank when the alignments differ.
        align_->setCurrentIndex(align.value_or(-1));
        const auto valign = common<int>(texts, [](const ReportObject &o) { return int(o.valign); });
        valign_->setCurrentIndex(valign.value_or(-1));
        const auto format = common<QString>(texts, [](const ReportObject &o) { return o.displayFormat; });
        format_->setCurrentText(format.value_or(QString()));
        format_->lineEdit()->setPlaceholderText(format ? QString() : kMixed);
        // A line contributes its line width and any other object its frame width: a line of 0.3
        // and a text frame of 0.3 show as 0.30.
        showNumber(frameWidth_, common<double>(objects, [](const ReportObject &o) {
            return o.kind == ObjectKind::Line ? o.lineWidth : o.frame.width;
        }));
        showLine(visibleIf_, common<QString>(objects, [](const ReportObject &o) { return o.visibleIf; }));
        showNumber(x_, common<double>(objects, [](const ReportObject &o) { return o.rect.x(); }));
        showNumber(y_, common<double>(objects, [](const ReportObject &o) { return o.rect.y(); }));
        showNumber(w_, common<double>(objects, [](const ReportObject &o) { return o.rect.width(); }));
        showNumber(h_, common<double>(objects, [](const ReportObject &o) { return o.rect.height(); }));
    }
    // Lowered only after every widget is set, so later user edits reach the model again.
    filling_ = false;
}

void PropertyPanel::applyBand(const QString &what, const std::function<void(Band &)> &edit)
{
    if (filling_)
        return;
    // Sends the current band's index, the editing lambda and the label what in one changeBand
    // call.
    scene_.model().changeBand(scene_.currentBand(), edit, what);
}

void PropertyPanel::applyObjects(const QString &what, const std::function<void(ReportObject &)> &edit, bool textOnly)
{
    if (filling_)
        return;
    DesignerModel &model = scene_.model();
    QList<ObjectRef> refs;
    // Filters the selection again at apply time, so refs whose object is gone, and non-text
    // objects when textOnly is set, are left out.
    for (ObjectRef r : scene_.selectedObjects())
        if (const ReportObject *o = model.object(r); o && (!textOnly || o->kind == ObjectKind::Text))
            refs.append(r);
    // An empty filtered list makes no model call at all.
    if (!refs.isEmpty())
        model.changeObjects(refs, edit, what);
}

void PropertyPanel::commitText()
{
    // The modified flag stops a second commit when Ctrl+Enter is followed by focus leaving the
    // editor.
    if (filling_ || !text_->document()->isModified())
        return;
    // Cleared before the model change, whose changed signal runs refresh while this method is
    // still running.
    text_->document()->setModified(false);
    const QString text = text_->toPlainText();
    // Uses the text-only default, so only text boxes in the selection take the new text.
    applyObjects(QStringLiteral("Изменить текст"), [&](ReportObject &o) { o.text = text; });
}

bool PropertyPanel::insertIntoText(const QString &text)
{
    // isVisibleTo checks the object group against this panel even when the panel itself is hidden;
    // a disabled editor means the selection holds no text box.
    if (!text_->isEnabled() || !objectGroup_->isVisibleTo(this))
        return false;
    text_->insertPlainText(text); // at the cursor, which stays where the user left it
    // Marked modified explicitly so that commitText goes on to store the inserted text.
    text_->document()->setModified(true);
    commitText();
    return true;
}

void PropertyPanel::chooseField()
{
    FieldChooser chooser(source_, this);
    // A cancelled dialog or an empty reference inserts nothing.
    if (chooser.exec() != QDialog::Accepted || chooser.reference().isEmpty())
        return;
    // The result is not checked: with no text box selected the choice is dropped.
    insertIntoText(chooser.reference());
}

void PropertyPanel::focusText()
{
    text_->setFocus();
    // Selecting all lets the first keystroke replace the whole text.
    text_->selectAll();
}

} // namespace tabulon::report
