/*
 * Builds a modeless dialog that frees itself when closed. It holds a word-wrapped heading over a
 * read-only, unwrapped text box, with a close button and a copy button below. setList fills the
 * heading and the text, and copyAll puts the box's whole text on the clipboard.
 */
#include "copyablelist.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon::report {

CopyableList::CopyableList(QWidget *owner, const QString &objectName, const QString &title, QSize size)
    : QDialog(owner)
{
    setObjectName(objectName);
    setWindowTitle(title);
    // The dialog deletes itself when closed, so a caller's pointer to it is no longer valid after
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(size);
    auto *layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    // Lines are not wrapped, so each listed line stays on one row and is copied as it was given.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("bCopy"));
    // The copy button's object name lets it be found by name.
    connect(copy, &QPushButton::clicked, this, &CopyableList::copyAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CopyableList::setList(const QString &heading, const QString &text)
{
    label_->setText(heading);
    memo->setPlainText(text);
}

void CopyableList::copyAll() { QApplication::clipboard()->setText(memo->toPlainText()); }

} // namespace tabulon::report
