#include "reportworkbook.h"

#include "report/exporters.h"
#include "report/exportfilters.h"
#include "report/textgrid.h"
#include "xlsworkbook.h"

namespace tabulon {

void ReportWorkbookFilter::write(const report::PreparedReport &report, QIODevice &out) const
{
    const std::vector<double> columns = report::gridColumns(report);
    XlsWorkbook book;
    book.addSheet(report.title);
    int row = 0;
    for (const report::PreparedPage &page : report.pages) {
        for (const report::GridRow &line : report::gridRows(page)) {
            bool empty = true;
            int column = 0;
            for (const report::GridCell &c : line.cells) {
                column = std::max(column, report::columnOf(columns, c.x));
                if (!c.item->text.isEmpty()) {
                    book.setText(row, column, c.item->text, report.style(*c.item).font.bold);
                    empty = false;
                }
                ++column;
            }
            if (empty && !keepEmptyLines)
                continue;
            // A sheet holds 65,536 rows; a longer report goes on to a further sheet.
            if (++row == XlsWorkbook::kMaxRows) {
                book.addSheet(report.title + QStringLiteral(" (%1)").arg(book.sheetCount() + 1));
                row = 0;
            }
        }
    }
    report::writeAll(out, book.toBytes());
}

std::unique_ptr<report::ExportFilter> createReportExportFilter(QStringView key)
{
    if (key.compare(u"xls", Qt::CaseInsensitive) == 0)
        return std::make_unique<ReportWorkbookFilter>();
    return report::ExportFilters::create(key);
}

QStringList reportExportKeys() { return report::ExportFilters::keys() << QStringLiteral("xls"); }

} // namespace tabulon
