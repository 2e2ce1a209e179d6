#pragma once
// The report engine's host in the program: errors, information and file choices go through the
// Desktop (so that tests script them), warnings to the engine's warnings window.
#include "report/report.h"
#include "report/reporthost.h"

namespace tabulon {

class Desktop;

class DesktopReportHost : public report::ReportHost
{
public:
    explicit DesktopReportHost(Desktop &desktop) : desktop_(desktop) {}
    void showError(const QString &text) override;
    void showInformation(const QString &caption, const QString &text) override;
    Answer ask(const QString &caption, const QString &text) override;
    QString chooseOpenFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) override;
    QString chooseSaveFile(const QString &title, const QString &start, const QStringList &filters, int *selectedFilter) override;
    void showWarnings(const QString &reportName, const QStringList &warnings, QObject *near) override;
    QString templateFolder() const override { return templateFolder_; }
    std::unique_ptr<report::ReportProgress> startProgress(const QString &text) override;
    void setTemplateFolder(const QString &folder) { templateFolder_ = folder; }

private:
    Desktop &desktop_;
    QString templateFolder_;
};

using report::ReportHostScope;

} // namespace tabulon
