#pragma once
// The report engine instance a window owns: the template loaded last with its file name, the
// data it reads, the pages prepared last, and the operations the print dialog calls.
#include "dataset.h"
#include "prepared.h"
#include "reporttemplate.h"

#include <QDate>
#include <QStringList>

class QPrinter;
class QWidget;

namespace tabulon {
class FileSystem;
}

namespace tabulon::report {

class ExportFilter;
class ReportHost;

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
    // Prints the prepared pages at once, without a dialog, to the printer given with setPrinter
    // or else the system's default printer. pageList ("1,3-5") counts when range is PageList.
    // False when the printer could not take the pages; the printer's settings are kept.
    bool PrintPreparedReport(const QString &pageList, int copies, bool collate, PrintRange range);
    // Prepares the report and shows it in the modal preview window, with the warnings of the
    // preparation beside it.
    void ShowReport(QWidget *parent = nullptr);
    // Shows the prepared pages (prepared or loaded) in the modal preview window.
    void ShowPreparedReport(QWidget *parent = nullptr);
    // Writes the prepared pages through the filter into the file, replacing it whole or not at all
    // (throws ReportError).
    void ExportTo(const ExportFilter &filter, const QString &fileName);
    // Replaces the prepared pages and the title with those of a prepared-report file written by
    // ExportTo with the "frp" filter (throws ReportError, changing nothing).
    void LoadPreparedReport(const QString &fileName);
    // Shows the warnings of the last preparation, if any, through the host near the window.
    void showWarnings(QWidget *near);
    // Opens the designer modally on the template; FileName then names the file saved last.
    void DesignReport(QWidget *parent = nullptr);
    bool HasDesigner() const { return true; }

    ReportTemplate &reportTemplate() { return template_; }
    const ReportTemplate &reportTemplate() const { return template_; }
    void setReportTemplate(const ReportTemplate &t) { template_ = t; }
    const PreparedReport &prepared() const { return prepared_; }
    // Unknown data sets and fields met by the last preparation.
    const QStringList &warnings() const { return warnings_; }
    // The date [DATE] prints; today unless set.
    void setReportDate(const QDate &date) { date_ = date; }
    void setPrinter(QPrinter *printer) { printer_ = printer; }
    QPrinter *printer() const { return printer_; }
    // How the engine's windows reach the user; the plain Qt host when none is set.
    void setHost(ReportHost *host) { host_ = host; }
    ReportHost &host() const;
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
    QPrinter *printer_ = nullptr;
    ReportHost *host_ = nullptr;
    FileSystem *fs_ = nullptr;
};

// Parses "1,3-5" into 0-based page indexes below pageCount; empty text gives every page.
std::vector<int> parsePageList(const QString &text, int pageCount);

} // namespace tabulon::report
