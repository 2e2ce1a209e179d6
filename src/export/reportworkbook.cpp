#include "reportworkbook.h"

#include "report/exporters.h"
#include "report/exportfilters.h"
#include "report/textgrid.h"
#include "xlsworkbook.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tabulon {

namespace {

// A count, a total or a measure as the report prints it («12», «340 167», «-1,5»): a number cell.
// Codes stay text: a leading zero («0245154») or more than seven digits (a serial number) is kept
// as printed.
std::optional<double> printedNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9]\\d{0,6}|[1-9]\\d{0,2}(?:[ \\x{00A0}]\\d{3}){1,2})(,\\d+)?$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString plain = text;
    plain.remove(u' ').remove(QChar(0x00A0)).replace(u',', u'.');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A date as the report prints it («08.01.2026»): a date cell.
QDate printedDate(const QString &text)
{
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return {};
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
}

// Excel measures a column in characters of its default font: about 1.9 mm each.
int widthInCharacters(double mm) { return std::clamp(int(std::lround(mm / 1.9)), 1, 255); }

} // namespace

void ReportWorkbookFilter::write(const report::PreparedReport &report, QIODevice &out) const
{
    const std::vector<double> columns = report::gridColumns(report);
    XlsWorkbook book;
    // Each column as wide as the report's widest box that starts in it and ends before the next.
    std::vector<double> widths(columns.size(), 0);
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        widths[c] = columns[c + 1] - columns[c];
    for (const report::PreparedPage &page : report.pages)
        for (const report::PreparedItem &i : page.items)
            if (i.kind == report::ObjectKind::Text && !columns.empty()) {
                const int c = report::columnOf(columns, i.rect.x());
                if (size_t(c) + 1 == columns.size())
                    widths[size_t(c)] = std::max(widths[size_t(c)], i.rect.width());
            }
    auto startSheet = [&](const QString &name) {
        book.addSheet(name);
        for (size_t c = 0; c < widths.size() && c < size_t(XlsWorkbook::kMaxColumns); ++c)
            book.setColumnWidth(int(c), widthInCharacters(widths[c]));
    };
    startSheet(report.title);
    int row = 0;
    for (const report::PreparedPage &page : report.pages) {
        for (const report::GridRow &line : report::gridRows(page)) {
            bool empty = true;
            int column = 0;
            for (const report::GridCell &c : line.cells) {
                column = std::max(column, report::columnOf(columns, c.x));
                // A box over several columns (a title, a group's name) is one merged cell.
                // (columnOf allows a millimetre either way: a box ending where the next column
                // starts does not reach into it.)
                const int last = std::max(column, report::columnOf(columns, c.x + c.width - 2.0));
                const QString &text = c.item->text;
                if (!text.isEmpty()) {
                    const bool bold = report.style(*c.item).font.bold;
                    if (const std::optional<double> n = printedNumber(text))
                        book.setNumber(row, column, *n, bold);
                    else if (const QDate d = printedDate(text); d.isValid())
                        book.setDate(row, column, d);
                    else
                        book.setText(row, column, text, bold);
                    if (last > column && last < XlsWorkbook::kMaxColumns)
                        book.merge(row, row, column, last);
                    empty = false;
                }
                column = last + 1;
            }
            if (empty && !keepEmptyLines)
                continue;
            // A sheet holds 65,536 rows; a longer report goes on to a further sheet.
            if (++row == XlsWorkbook::kMaxRows) {
                startSheet(report.title + QStringLiteral(" (%1)").arg(book.sheetCount() + 1));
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
