/*
 * Routes the report engine's errors, questions and file choices through the program's Desktop, so
 * tests can script them. The engine's warnings window and progress box are opened directly.
 */
#include "desktopreporthost.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "reportui/progressbox.h"
#include "reportui/warningswindow.h"

#include <QWidget>

namespace tabulon {

void DesktopReportHost::showError(const QString &text) { showApplicationError(desktop_, text); }

void DesktopReportHost::showInformation(const QString &caption, const QString &text)
{
    // OK is both the only button and the default.
    desktop_.message(Message{text, caption, MessageButton::Ok, MessageButton::Ok, MessageIcon::Information, true});
}

report::ReportHost::Answer DesktopReportHost::ask(const QString &caption, const QString &text)
{
    // Yes is the default button. Any answer other than Yes or No, such as closing the box, counts
    // as Cancel.
    switch (desktop_.message(Message{text, caption, MessageButton::Yes | MessageButton::No | MessageButton::Cancel,
                                     MessageButton::Yes, MessageIcon::Question, true})) {
    case MessageButton::Yes: return Answer::Yes;
    case MessageButton::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

QString DesktopReportHost::chooseOpenFile(const QString &title, const QString &start, const QStringList &filters,
                                          int *selectedFilter)
{
    return desktop_.chooseOpenFile(title, start, filters, selectedFilter);
}

QString DesktopReportHost::chooseSaveFile(const QString &title, const QString &start, const QStringList &filters,
                                          int *selectedFilter)
{
    return desktop_.chooseSaveFile(title, start, filters, selectedFilter);
}

void DesktopReportHost::showWarnings(const QString &reportName, const QStringList &warnings, QObject *near)
{
    // near may be any object; one that is not a widget hands the window a null parent.
    report::WarningsWindow::showFor(qobject_cast<QWidget *>(near), reportName, warnings);
}

} // namespace tabulon

namespace tabulon {

std::unique_ptr<report::ReportProgress> DesktopReportHost::startProgress(const QString &text)
{
    // The progress box is owned by the caller through the returned pointer.
    return report::progressBox(text);
}

} // namespace tabulon
