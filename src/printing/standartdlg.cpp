/*
 * Builds the frame that dialogs derive from: a client area above a bottom panel whose stretch
 * pushes ОК and Отмена to the right. When the dialog is shown, its size is fixed and it is
 * centred.
 */
#include "standartdlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tabulon {

TdlgStandart::TdlgStandart(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("dlgStandart"));
    setWindowTitle(QStringLiteral("Dialog"));
    auto *layout = new QVBoxLayout(this);
    // No margins, so the client area and the panel reach the dialog's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    client_ = new QWidget(this);
    layout->addWidget(client_, 1);
    pnBottom = new QWidget(this);
    pnBottom->setObjectName(QStringLiteral("pnBottom"));
    pnBottomLayout = new QHBoxLayout(pnBottom);
    pnBottomLayout->setContentsMargins(6, 6, 6, 6);
    pnBottomLayout->addStretch(1);
    bOk = new QPushButton(QStringLiteral("ОК"), pnBottom);
    bOk->setObjectName(QStringLiteral("bOk"));
    bOk->setDefault(true);
    bOk->setAutoDefault(true);
    bCancel = new QPushButton(QStringLiteral("Отмена"), pnBottom);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    // Not auto-default, so Enter presses ОК even while Отмена has focus.
    bCancel->setAutoDefault(false);
    pnBottomLayout->addWidget(bOk);
    pnBottomLayout->addWidget(bCancel);
    layout->addWidget(pnBottom);
    connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject); // Esc clicks it as well
}

void TdlgStandart::showEvent(QShowEvent *e)
{
    // Fixed at show time, after a derived dialog has filled the client area and the panel.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QWidget *owner = parentWidget()) {
        QRect r = geometry();
        // Centred on the owner's top-level window, not on the owner widget itself.
        r.moveCenter(owner->window()->geometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(e);
}

} // namespace tabulon
