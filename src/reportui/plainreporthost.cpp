/*
 * Implements the report host with standard Qt dialogs. Every message box and file dialog opens
 * over whichever window is active at the moment of the call. Warnings go to the warnings window,
 * and progress goes to a progress box. plainReportHost hands out one shared instance, so callers
 * never create or keep a host of their own.
 */
#include "plainreporthost.h"

#include "progressbox.h"
#include "warningswindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tabulon::report {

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
    Answer ask(const QString &caption, const QString &text) override
    {
        // Yes is the default button. Any result other than Yes or No, Cancel included, becomes
        // Answer::Cancel.
        switch (QMessageBox::question(QApplication::activeWindow(), caption, text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    }
    QString chooseOpenFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) override
    {
        // The in-out index picks the filter shown first. A null pointer means index 0, and an
        // index outside the list gives an empty string. Afterwards the chosen text is looked up in
        // the list again, so a filter text not found there reports -1.
        QString chosen = filters.value(selectedFilter ? *selectedFilter : 0);
        const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, start,
                                                          filters.join(QStringLiteral(";;")), &chosen);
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
    void showWarnings(const QString &reportName, const QStringList &warnings, QObject *near) override
    {
        // qobject_cast gives null when near is not a widget.
        WarningsWindow::showFor(qobject_cast<QWidget *>(near), reportName, warnings);
    }
    std::unique_ptr<ReportProgress> startProgress(const QString &text) override { return progressBox(text); }
};

} // namespace

ReportHost &plainReportHost()
{
    // A function-local static, built on the first call and shared by every later caller.
    static PlainHost host;
    return host;
}

} // namespace tabulon::report
