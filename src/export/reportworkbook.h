#pragma once
// "MS Excel" for report templates: an Excel 97-2003 workbook holding the cells the ";" text
// would hold: one row per printed line of text boxes, one cell per box, columns shared by the
// boxes' left edges over the whole report and as wide as the boxes. Counts and totals are number
// cells and dates date cells; codes (a leading zero, a serial number) stay text as printed. A box
// over several columns is a merged cell.
#include "report/exportfilter.h"

#include <memory>
#include <vector>

namespace tabulon {

class ReportWorkbookFilter : public report::ExportFilter
{
public:
    QString key() const override { return QStringLiteral("xls"); }
    QString title() const override { return QStringLiteral("Книга MS Excel"); }
    QString extension() const override { return QStringLiteral("xls"); }
    void write(const report::PreparedReport &report, QIODevice &out) const override;
};

// "Excel (.xlsx)": the same cells as an Office Open XML workbook, without the older format's limits
// of rows and text length.
class ReportXlsxFilter : public report::ExportFilter
{
public:
    QString key() const override { return QStringLiteral("xlsx"); }
    QString title() const override { return QStringLiteral("Книга Excel"); }
    QString extension() const override { return QStringLiteral("xlsx"); }
    void write(const report::PreparedReport &report, QIODevice &out) const override;
};

// A report export filter by key: the engine's own (pdf, rtf, csv, html, txt, frp), "xls" and "xlsx";
// nullptr for an unknown key.
std::unique_ptr<report::ExportFilter> createReportExportFilter(QStringView key);
QStringList reportExportKeys();
// Every format a prepared report can be saved in, fresh filters with their default options: the
// engine's in its order with the two workbooks after RTF (RTF, xls, xlsx, CSV, HTML, text, PDF,
// prepared report).
std::vector<std::unique_ptr<report::ExportFilter>> reportExportFilters();

} // namespace tabulon
