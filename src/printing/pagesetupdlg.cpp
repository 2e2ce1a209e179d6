/*
 * A page-setup dialog that edits a PageChoice (printer plus page layout), and helpers that read a
 * choice from a QPrinter and apply one to it. The constructor fills the controls from the current
 * choice, and choice() reads them back into a new layout. limitMargins keeps the margin boxes'
 * maxima in step with the paper and orientation shown; it runs once at the start and again
 * whenever either changes.
 */
#include "pagesetupdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Papers always offered, in list order; the constructor appends a current paper that is not among
// them.
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal, QPageSize::Executive};

} // namespace

PageChoice pageChoiceOf(const QPrinter &printer)
{
    PageChoice c;
    // Only native output names a printer. For file output the printer stays empty, which
    // applyPageChoice reads as "leave the printer as it is".
    c.printer = printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
    c.layout = printer.pageLayout();
    return c;
}

void applyPageChoice(QPrinter &printer, const PageChoice &choice)
{
    // An empty name, or the name already set, skips setPrinterName; the layout is applied in
    // either case.
    if (!choice.printer.isEmpty() && choice.printer != printer.printerName())
        printer.setPrinterName(choice.printer);
    printer.setPageLayout(choice.layout);
}

TdlgPageSetup::TdlgPageSetup(const PageChoice &current, const QStringList &printers, const QString &defaultPrinter,
                             QWidget *owner, const QHash<QString, QString> &notes)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgPageSetup"));
    setWindowTitle(QStringLiteral("Выбор принтера"));
    auto *layout = new QVBoxLayout(this);

    auto *printerBox = new QGroupBox(QStringLiteral("Принтер"), this);
    auto *pl = new QHBoxLayout(printerBox);
    cbPrinter = new QComboBox(printerBox);
    cbPrinter->setObjectName(QStringLiteral("cbPrinter"));
    // Each item shows the name with its remarks in brackets, e.g. «Office (по умолчанию,
    // остановлен)». The bare name is kept as item data, which findData and choice() use.
    for (const QString &p : printers) {
        QStringList remarks;
        if (p == defaultPrinter)
            remarks << QStringLiteral("по умолчанию");
        if (!notes.value(p).isEmpty())
            remarks << notes.value(p);
        cbPrinter->addItem(remarks.isEmpty() ? p : QStringLiteral("%1 (%2)").arg(p, remarks.join(QStringLiteral(", "))), p);
    }
    // With no printers, one disabled item carries an empty name, so choice() returns an empty
    // printer.
    if (printers.isEmpty()) {
        cbPrinter->addItem(QStringLiteral("Принтеры не установлены"), QString());
        cbPrinter->setEnabled(false);
    }
    const int own = cbPrinter->findData(current.printer);
    const int byDefault = cbPrinter->findData(defaultPrinter);
    // Prefers the current printer if it is listed, then the default. findData gives -1 for a name
    // not found and max turns that into row 0.
    cbPrinter->setCurrentIndex(!current.printer.isEmpty() && own >= 0 ? own : std::max(0, byDefault));
    pl->addWidget(cbPrinter, 1);
    layout->addWidget(printerBox);

    auto *paperBox = new QGroupBox(QStringLiteral("Бумага"), this);
    auto *fl = new QFormLayout(paperBox);
    cbPaper = new QComboBox(paperBox);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    for (QPageSize::PageSizeId id : kPapers)
        cbPaper->addItem(QPageSize::name(id), int(id));
    const QPageSize::PageSizeId currentId = current.layout.pageSize().id();
    if (cbPaper->findData(int(currentId)) < 0) // a paper of the printer's own: keep it on offer
        cbPaper->addItem(current.layout.pageSize().name(), int(currentId));
    cbPaper->setCurrentIndex(cbPaper->findData(int(currentId)));
    fl->addRow(QStringLiteral("Размер:"), cbPaper);
    auto *orient = new QHBoxLayout;
    rbPortrait = new QRadioButton(QStringLiteral("Книжная"), paperBox);
    rbLandscape = new QRadioButton(QStringLiteral("Альбомная"), paperBox);
    (current.layout.orientation() == QPageLayout::Landscape ? rbLandscape : rbPortrait)->setChecked(true);
    orient->addWidget(rbPortrait);
    orient->addWidget(rbLandscape);
    fl->addRow(QStringLiteral("Ориентация:"), orient);
    layout->addWidget(paperBox);

    auto *marginBox = new QGroupBox(QStringLiteral("Поля, мм"), this);
    auto *ml = new QFormLayout(marginBox);
    const QMarginsF m = current.layout.margins(QPageLayout::Millimeter);
    // Every margin box takes 0 to 100 mm with two decimals and steps of 1 mm; limitMargins then
    // resets the maximum.
    auto spin = [&](const QString &label, double value) {
        auto *s = new QDoubleSpinBox(marginBox);
        s->setDecimals(2);
        s->setRange(0, 100);
        s->setSingleStep(1);
        s->setValue(value);
        ml->addRow(label, s);
        return s;
    };
    edLeft = spin(QStringLiteral("Левое:"), m.left());
    edTop = spin(QStringLiteral("Верхнее:"), m.top());
    edRight = spin(QStringLiteral("Правое:"), m.right());
    edBottom = spin(QStringLiteral("Нижнее:"), m.bottom());
    layout->addWidget(marginBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Only rbPortrait's toggled is connected. The two radio buttons share a parent and so exclude
    // each other, so any orientation change toggles rbPortrait.
    connect(cbPaper, &QComboBox::currentIndexChanged, this, &TdlgPageSetup::limitMargins);
    connect(rbPortrait, &QRadioButton::toggled, this, &TdlgPageSetup::limitMargins);
    // Called once here, so the first maxima match the paper shown before any change.
    limitMargins();
}

void TdlgPageSetup::limitMargins()
{
    // Margins may take at most half of the sheet each way, so that a page keeps room to print.
    const QSizeF s = QPageSize(QPageSize::PageSizeId(cbPaper->currentData().toInt())).size(QPageSize::Millimeter);
    const bool landscape = rbLandscape->isChecked();
    // Portrait sizes are swapped in landscape. A4 is 210 × 297 mm, so in portrait left and right
    // may reach 104 mm and top and bottom 147.5 mm; in landscape the figures swap.
    const double w = landscape ? s.height() : s.width(), h = landscape ? s.width() : s.height();
    for (QDoubleSpinBox *e : {edLeft, edRight})
        e->setMaximum(w / 2 - 1);
    for (QDoubleSpinBox *e : {edTop, edBottom})
        e->setMaximum(h / 2 - 1);
}

PageChoice TdlgPageSetup::choice() const
{
    PageChoice c;
    c.printer = cbPrinter->currentData().toString();
    // The layout is rebuilt from the paper id alone. Margins are taken in millimetres, as the
    // boxes show them.
    c.layout = QPageLayout(QPageSize(QPageSize::PageSizeId(cbPaper->currentData().toInt())),
                           rbLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF(edLeft->value(), edTop->value(), edRight->value(), edBottom->value()),
                           QPageLayout::Millimeter);
    return c;
}

} // namespace tabulon
