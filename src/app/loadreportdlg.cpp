#include "loadreportdlg.h"

#include "data/loadreport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

TdlgLoadReport::TdlgLoadReport(const LoadReport &report, const QString &folder, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgLoadReport"));
    setWindowTitle(QStringLiteral("Графики"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 300);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("При чтении папки %1 есть замечания (%2):")
                                 .arg(QDir::toNativeSeparators(folder))
                                 .arg(report.count()),
                             this);
    label->setWordWrap(true);
    layout->addWidget(label);
    memo = new QPlainTextEdit(this);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setPlainText(report.text());
    layout->addWidget(memo);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("bCopy"));
    connect(copy, &QPushButton::clicked, this, &TdlgLoadReport::copyAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TdlgLoadReport::copyAll() { QApplication::clipboard()->setText(memo->toPlainText()); }

} // namespace tabulon
