#include "designerpagedialog.h"

#include "captionwidth.h"
#include "report/reporthost.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace tabulon::report {

bool editPageSetup(PageSetup &page, QWidget *parent, ReportHost &host)
{
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Параметры страницы"));
    d.setMinimumWidth(widthForCaption(d));
    auto *form = new QFormLayout(&d);
    auto *paper = new QComboBox(&d);
    paper->addItems(PageSetup::paperNames());
    paper->setCurrentText(page.paper);
    form->addRow(QStringLiteral("Формат бумаги:"), paper);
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
    QObject::connect(paper, &QComboBox::currentTextChanged, &d, [&](const QString &name) {
        PageSetup p;
        if (p.setPaper(name) && name != u"Custom") {
            width->setValue(p.paperWidth);
            height->setValue(p.paperHeight);
        }
        width->setEnabled(name == u"Custom");
        height->setEnabled(name == u"Custom");
    });
    width->setEnabled(page.paper == u"Custom");
    height->setEnabled(page.paper == u"Custom");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return false;
    PageSetup p = page;
    p.paper = paper->currentText();
    p.paperWidth = width->value();
    p.paperHeight = height->value();
    p.orientation = orientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
    p.leftMargin = left->value();
    p.topMargin = top->value();
    p.rightMargin = right->value();
    p.bottomMargin = bottom->value();
    if (p.contentWidth() < 20 || p.height() - p.topMargin - p.bottomMargin < 20) {
        host.showError(QStringLiteral("Поля не оставляют места на странице."));
        return false;
    }
    page = p;
    return true;
}

} // namespace tabulon::report
