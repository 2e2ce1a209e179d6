/*
 * Shows a report's preparation warnings in a list window attached to a widget, reusing a visible
 * one. Also supplies a ReportHost that answers through standard message boxes and file dialogs.
 */
#include "warningswindow.h"

#include "reporthost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tabulon::report {

WarningsWindow::WarningsWindow(QWidget *owner)
    : CopyableList(owner, QStringLiteral("dlgReportWarnings"), QStringLiteral("Замечания к отчету"), QSize(640, 260))
{
}

WarningsWindow *WarningsWindow::of(QWidget *owner)
{
    // With no owner nothing is found, so showFor then creates a window without an owner.
    if (!owner)
        return nullptr;
    // Only direct children are searched, and the first visible one wins; a hidden window is passed
    // over, so a new one is made.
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
    // The list is replaced, not appended to, and each call shows and raises the window.
    w->setWarnings(reportName, warnings);
    w->show();
    w->raise();
    return w;
}

void WarningsWindow::setWarnings(const QString &reportName, const QStringList &warnings)
{
    warnings_ = warnings;
    // The header carries the warning count and, when given, the report name in guillemets; the
    // warnings follow one per line.
    setList(reportName.isEmpty()
                ? QStringLiteral("При подготовке отчета есть замечания (%1):").arg(warnings.size())
                : QStringLiteral("При подготовке отчета «%1» есть замечания (%2):").arg(reportName).arg(warnings.size()),
            warnings.join(u'\n'));
}

// ------------------------------------------------------------------ the host without a program

namespace {

// Every dialog is parented to the application's active window.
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
    Answer ask(const QString &caption, const QString &text) override
    {
        // Yes is the default button; any result other than Yes or No, such as closing the box,
        // counts as Cancel.
        switch (QMessageBox::question(QApplication::activeWindow(), caption, text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    }
    QString chooseOpenFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) override
    {
        // Preselects the filter at *selectedFilter, or the first without a pointer; an index out
        // of range gives an empty string.
        QString chosen = filters.value(selectedFilter ? *selectedFilter : 0);
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start,
                                                          filters.join(QStringLiteral(";;")), &chosen);
        // Writes back the index of the chosen filter, or -1 when it is not in filters.
        if (selectedFilter)
            *selectedFilter = int(filters.indexOf(chosen));
        return path;
    }
    QString chooseSaveFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) override
    {
        QString chosen = filters.value(selectedFilter ? *selectedFilter : 0);
        const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start,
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
    // One host, built on the first call and shared by every caller.
    static PlainHost host;
    return host;
}

} // namespace tabulon::report
