#include "warningswindow.h"

#include "reporthost.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon::report {

WarningsWindow::WarningsWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgReportWarnings"));
    setWindowTitle(QStringLiteral("Замечания к отчету"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(640, 260);
    auto *layout = new QVBoxLayout(this);
    label_ = new QLabel(this);
    label_->setWordWrap(true);
    layout->addWidget(label_);
    memo_ = new QPlainTextEdit(this);
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo_);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    QPushButton *copy = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("bCopy"));
    connect(copy, &QPushButton::clicked, this, &WarningsWindow::copyAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

WarningsWindow *WarningsWindow::of(QWidget *owner)
{
    if (!owner)
        return nullptr;
    for (auto *w : owner->findChildren<WarningsWindow *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            return w;
    return nullptr;
}

WarningsWindow *WarningsWindow::showFor(QWidget *owner, const QString &reportName, const QStringList &warnings)
{
    WarningsWindow *w = of(owner);
    if (!w)
        w = new WarningsWindow(owner);
    w->setWarnings(reportName, warnings);
    w->show();
    w->raise();
    return w;
}

void WarningsWindow::setWarnings(const QString &reportName, const QStringList &warnings)
{
    warnings_ = warnings;
    label_->setText(reportName.isEmpty()
                        ? QStringLiteral("При подготовке отчета есть замечания (%1):").arg(warnings.size())
                        : QStringLiteral("При подготовке отчета «%1» есть замечания (%2):").arg(reportName).arg(warnings.size()));
    memo_->setPlainText(warnings.join(u'\n'));
}

void WarningsWindow::copyAll() { QApplication::clipboard()->setText(warnings_.join(u'\n')); }

// ------------------------------------------------------------------ the host without a program

namespace {

class PlainHost : public ReportHost
{
public:
    void showError(const QString &text) override
    {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Графики"), text);
    }
    void showInformation(const QString &caption, const QString &text) override
    {
        QMessageBox::information(QApplication::activeWindow(), caption, text);
    }
    QString chooseOpenFile(const QString &title, const QStringList &filters, int *selectedFilter) override
    {
        QString chosen = filters.value(selectedFilter ? *selectedFilter : 0);
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(),
                                                          filters.join(QStringLiteral(";;")), &chosen);
        if (selectedFilter)
            *selectedFilter = int(filters.indexOf(chosen));
        return path;
    }
    QString chooseSaveFile(const QString &title, const QStringList &filters, int *selectedFilter) override
    {
        QString chosen = filters.value(selectedFilter ? *selectedFilter : 0);
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, QString(),
                                                          filters.join(QStringLiteral(";;")), &chosen);
        if (selectedFilter)
            *selectedFilter = int(filters.indexOf(chosen));
        return path;
    }
    void showWarnings(const QString &reportName, const QStringList &warnings, QWidget *near) override
    {
        WarningsWindow::showFor(near, reportName, warnings);
    }
};

} // namespace

ReportHost &plainReportHost()
{
    static PlainHost host;
    return host;
}

} // namespace tabulon::report
