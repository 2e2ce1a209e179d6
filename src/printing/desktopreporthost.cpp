#include "desktopreporthost.h"

#include "data/desktop.h"
#include "data/errorhandling.h"
#include "report/report.h"
#include "report/warningswindow.h"

namespace tabulon {

void DesktopReportHost::showError(const QString &text) { showApplicationError(desktop_, text); }

void DesktopReportHost::showInformation(const QString &caption, const QString &text)
{
    desktop_.message(Message{text, caption, MessageButton::Ok, MessageButton::Ok, MessageIcon::Information, true});
}

QString DesktopReportHost::chooseOpenFile(const QString &title, const QStringList &filters, int *selectedFilter)
{
    return desktop_.chooseOpenFile(title, QString(), filters, selectedFilter);
}

QString DesktopReportHost::chooseSaveFile(const QString &title, const QStringList &filters, int *selectedFilter)
{
    return desktop_.chooseSaveFile(title, QString(), filters, selectedFilter);
}

void DesktopReportHost::showWarnings(const QString &reportName, const QStringList &warnings, QWidget *near)
{
    report::WarningsWindow::showFor(near, reportName, warnings);
}

ReportHostScope::ReportHostScope(report::Report &report, report::ReportHost &host) : report_(report), before_(nullptr)
{
    // Report::host() never answers null; remember whether one was set by comparing with the plain one.
    before_ = &report.host() == &report::plainReportHost() ? nullptr : &report.host();
    report_.setHost(&host);
}

ReportHostScope::~ReportHostScope() { report_.setHost(before_); }

} // namespace tabulon
