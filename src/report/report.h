#pragma once
// The report engine instance a window owns: the template loaded last with its file name, the
// data it reads, the pages prepared last, and the operations the print dialog calls. It opens no
// window: showing, designing and printing on paper are reportui's (reportui/reportui.h).
#include "dataset.h"
#include "prepared.h"
#include "reporthost.h"
#include "reporttemplate.h"

#include <QDate>
#include <QStringList>

class QObject;

namespace tabulon {
class FileSystem;
}

namespace tabulon::report {

class ExportFilter;

enum class PrintRange { AllPages, PageList };

class Report
{
public:
    Report();
    ~Report();

    void setDataSource(ReportDataSource *source) { source_ = source; }
    ReportDataSource *dataSource() const { return source_; }

    // Replaces the template with the file's and sets FileName; false, with nothing changed,
    // when the file does not exist. A damaged file throws TemplateError.
    bool LoadFromFile(const QString &path);
    // Writes the template whole or not at all (throws ReportError) and makes path the FileName.
    void SaveToFile(const QString &path);
    // An empty report: no bands, the default page; FileName stays.
    void Clear();
    const QString &FileName() const { return fileName_; }
    void SetFileName(const QString &name) { fileName_ = name; }
    const QString &Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }

    // Builds the pages; true when preparation completed.
    bool PrepareReport();
    // Writes the prepared pages through the filter into the file, replacing it whole or not at all
    // (throws ReportError).
    void ExportTo(const ExportFilter &filter, const QString &fileName);
    // Replaces the prepared pages and the title with those of a prepared-report file written by
    // ExportTo with the "frp" filter (throws ReportError, changing nothing).
    void LoadPreparedReport(const QString &fileName);
    // Shows the warnings of the last preparation, if any, through the host near the window.
    void showWarnings(QObject *near);

    ReportTemplate &reportTemplate() { return template_; }
    const ReportTemplate &reportTemplate() const { return template_; }
    void setReportTemplate(const ReportTemplate &t) { template_ = t; }
    const PreparedReport &prepared() const { return prepared_; }
    // The prepared pages under the report's title, as a printer is given them.
    const PreparedReport &titledPrepared()
    {
        prepared_.title = title_;
        return prepared_;
    }
    // Unknown data sets and fields met by the last preparation.
    const QStringList &warnings() const { return warnings_; }
    // The date [DATE] prints; today unless set.
    void setReportDate(const QDate &date) { date_ = date; }
    // How the report's windows reach the user; without one set, a host that collects.
    void setHost(ReportHost *host) { host_ = host; }
    ReportHost &host() const { return host_ ? *host_ : collected_; }
    // The host set, null when none is.
    ReportHost *installedHost() const { return host_; }
    // What reached the user while no host was set.
    const CollectingReportHost &collected() const { return collected_; }
    // Where templates and exports are written; the machine's own files when none is set.
    void setFileSystem(FileSystem *fs) { fs_ = fs; }
    FileSystem &fileSystem() const;

private:
    ReportDataSource *source_ = nullptr;
    ReportTemplate template_;
    QString fileName_;
    QString title_;
    PreparedReport prepared_;
    QStringList warnings_;
    QDate date_;
    ReportHost *host_ = nullptr;
    FileSystem *fs_ = nullptr;
    mutable CollectingReportHost collected_;
};

// Sets the host of a report for a scope and puts the one it had back.
class ReportHostScope
{
public:
    ReportHostScope(Report &report, ReportHost &host) : report_(report), before_(report.installedHost())
    {
        report_.setHost(&host);
    }
    ~ReportHostScope() { report_.setHost(before_); }
    ReportHostScope(const ReportHostScope &) = delete;
    ReportHostScope &operator=(const ReportHostScope &) = delete;

private:
    Report &report_;
    ReportHost *before_;
};

// Parses "1,3-5" into 0-based page indexes below pageCount; empty text gives every page.
std::vector<int> parsePageList(const QString &text, int pageCount);

} // namespace tabulon::report
