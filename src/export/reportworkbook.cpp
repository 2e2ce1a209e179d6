#include "reportworkbook.h"

#include "report/exporters.h"
#include "report/exportfilters.h"
#include "report/textgrid.h"
#include "xlsworkbook.h"
#include "xlsxworkbook.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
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

constexpr double kFooterRoom = 8.5; // mm
constexpr double kMmPerCharacter = 1.958; // a digit of Arial 10 as office programs measure it

// A column is measured in digits of the default font.
double widthInCharacters(double mm) { return std::clamp(mm / kMmPerCharacter, 0.5, 255.0); }

XlsPageSetup::Paper paperOf(QSizeF size)
{
    const double shorter = std::min(size.width(), size.height()), longer = std::max(size.width(), size.height());
    struct Named { XlsPageSetup::Paper paper; double w, h; };
    for (const Named &n : {Named{XlsPageSetup::Paper::A4, 210, 297}, Named{XlsPageSetup::Paper::A3, 297, 420},
                           Named{XlsPageSetup::Paper::A5, 148, 210}, Named{XlsPageSetup::Paper::Letter, 215.9, 279.4}})
        if (std::abs(shorter - n.w) < 1.5 && std::abs(longer - n.h) < 1.5)
            return n.paper;
    return XlsPageSetup::Paper::A4;
}

// One section of the page footer in the sheet's codes: the page number and the count of pages
// («Лист 3 из 20») become &P and &N where every page prints its own number there.
QString footerCodes(const std::vector<QString> &perPage, int pages)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const QString &first = perPage.front();
    auto escaped = [](QString t) { return t.replace(u'&', QStringLiteral("&&")); };
    std::vector<QRegularExpressionMatch> runs;
    for (auto it = digits.globalMatch(first); it.hasNext();)
        runs.push_back(it.next());
    // The pages' texts must differ only in their numbers.
    std::vector<std::vector<int>> values(runs.size());
    for (const QString &text : perPage) {
        QString shape = text;
        std::vector<int> found;
        for (auto it = digits.globalMatch(text); it.hasNext();)
            found.push_back(it.next().captured().toInt());
        if (found.size() != runs.size() || QString(text).replace(digits, QStringLiteral("#")) != QString(first).replace(digits, QStringLiteral("#")))
            return escaped(first);
        for (size_t k = 0; k < found.size(); ++k)
            values[k].push_back(found[k]);
    }
    QString out;
    qsizetype at = 0;
    bool pageSeen = false;
    for (size_t k = 0; k < runs.size(); ++k) {
        out += escaped(first.mid(at, runs[k].capturedStart() - at));
        at = runs[k].capturedEnd();
        bool isPage = true, isCount = true;
        for (size_t p = 0; p < values[k].size(); ++p) {
            isPage = isPage && values[k][p] == int(p) + 1;
            isCount = isCount && values[k][p] == pages;
        }
        // «Лист 1 из 1»: the first is the page, the second the count.
        if (isPage && !(isCount && pageSeen)) {
            out += QStringLiteral("&P");
            pageSeen = true;
        } else if (isCount) {
            out += QStringLiteral("&N");
        } else {
            out += runs[k].captured();
        }
    }
    return out + escaped(first.mid(at));
}

XlsCellStyle cellStyle(const report::PreparedStyle &s)
{
    XlsCellStyle c;
    c.points = s.font.size;
    c.bold = s.font.bold;
    c.italic = s.font.italic;
    c.align = s.align == report::HAlign::Center  ? XlsCellStyle::Align::Center
              : s.align == report::HAlign::Right ? XlsCellStyle::Align::Right
                                                 : XlsCellStyle::Align::Left;
    c.valign = s.valign == report::VAlign::Center   ? XlsCellStyle::VAlign::Center
               : s.valign == report::VAlign::Bottom ? XlsCellStyle::VAlign::Bottom
                                                    : XlsCellStyle::VAlign::Top;
    c.wrap = s.wordWrap;
    c.left = s.frame.left;
    c.top = s.frame.top;
    c.right = s.frame.right;
    c.bottom = s.frame.bottom;
    return c;
}

// The last column a box starting in `first` and ending at `right` covers: it takes a further
// column only over more than half of that column's width. Edges within a millimetre count as one
// column starting at the leftmost (boxes of a signature line 197 mm, a table's cells 198 mm), so a
// box ending a millimetre into the next column must not take it: every box right of it would
// move a column on and the sheet's last one land beyond its columns.
int lastColumnOf(const std::vector<double> &columns, const std::vector<double> &widths, int first, double right)
{
    int last = first;
    while (size_t(last) + 1 < columns.size()) {
        const double start = columns[size_t(last) + 1], width = widths[size_t(last) + 1];
        if (right - start <= std::max(width, 0.1) / 2)
            break;
        ++last;
    }
    return last;
}

struct SheetCell
{
    const report::GridCell *cell;
    int row, lastRow, column, lastColumn;
};

// The report's cells laid out into a workbook of either format: the same columns, merges, rows,
// page setup and breaks; only the limits of a sheet differ.
template<class Workbook>
void layOut(const report::PreparedReport &report, bool keepEmptyLines, Workbook &book)
{
    using report::PagePart;
    // The page footer goes into the sheet's own footer: its boxes make no columns.
    const std::vector<double> columns = report::gridColumns(report, false);
    // Each column as wide as the report's widest box that starts in it and ends before the next.
    std::vector<double> widths(columns.size(), 0);
    for (size_t c = 0; c + 1 < columns.size(); ++c)
        widths[c] = columns[c + 1] - columns[c];
    double contentLeft = 1e9, contentRight = 0;
    for (const report::PreparedPage &page : report.pages)
        for (const report::PreparedItem &i : page.items)
            if (i.kind == report::ObjectKind::Text && i.part != PagePart::Footer && !columns.empty()) {
                const int c = report::columnOf(columns, i.rect.x());
                if (size_t(c) + 1 == columns.size())
                    widths[size_t(c)] = std::max(widths[size_t(c)], i.rect.width());
                contentLeft = std::min(contentLeft, i.rect.left());
                contentRight = std::max(contentRight, i.rect.right());
            }

    // The sheet prints as the report: its paper and margins, the page header as the rows
    // repeated on every page, the page footer as the sheet's footer, a page break where a page ends.
    XlsPageSetup setup;
    const int pageCount = int(report.pages.size());
    if (pageCount > 0) {
        const QSizeF size = report.pages.front().size;
        setup.paper = paperOf(size);
        setup.landscape = size.width() > size.height();
        double top = size.height(), bodyBottom = 0, footerTop = size.height(), footerBottom = 0;
        std::map<std::pair<int, int>, std::vector<QString>> footers; // (section, order) → text per page
        for (int p = 0; p < pageCount; ++p) {
            std::map<int, QString> sections;
            for (const report::PreparedItem &i : report.pages[size_t(p)].items) {
                if (i.part != PagePart::Footer) {
                    top = std::min(top, i.rect.top());
                    bodyBottom = std::max(bodyBottom, std::max(i.rect.top(), i.rect.bottom()));
                    continue;
                }
                footerTop = std::min(footerTop, i.rect.top());
                footerBottom = std::max(footerBottom, i.rect.bottom());
                if (i.kind != report::ObjectKind::Text || i.text.trimmed().isEmpty())
                    continue;
                const report::HAlign align = report.style(i).align;
                const double middle = (contentLeft + contentRight) / 2;
                const int section = align == report::HAlign::Right && i.rect.right() > middle ? 2
                                    : align == report::HAlign::Center && std::abs(i.rect.center().x() - middle) < 10 ? 1
                                                                                                                  : 0;
                QString &text = sections[section];
                text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + i.text.simplified();
            }
            for (const auto &[section, text] : sections)
                footers[{section, 0}].push_back(text);
        }
        QString footer;
        for (const auto &[at, texts] : footers) {
            if (int(texts.size()) != pageCount)
                continue; // not on every page: left out rather than put on the wrong ones
            footer += (at.first == 0 ? QStringLiteral("&L") : at.first == 1 ? QStringLiteral("&C") : QStringLiteral("&R"))
                      + footerCodes(texts, pageCount);
        }
        setup.footer = footer;
        setup.left = std::clamp(contentLeft, 0.0, size.width() / 4);
        setup.right = std::clamp(size.width() - contentRight, 0.0, size.width() / 4);
        setup.top = std::clamp(top, 0.0, size.height() / 4);
        // The body ends where the footer starts: the sheet's footer sits in the margin below.
        const double bottomEdge = footerBottom > 0 ? footerTop : bodyBottom;
        setup.bottom = std::clamp(size.height() - bottomEdge, 0.0, size.height() / 4);
        // Office programs give a footer at least about 8 mm above its margin: a lower footer margin
        // keeps the footer's room inside the report's and the body as tall as the report's.
        if (footerBottom > 0)
            setup.footerMargin = std::clamp(std::min(size.height() - footerBottom, setup.bottom - kFooterRoom), 0.0, setup.bottom);
        setup.headerMargin = std::min(5.0, setup.top);
    }

    auto startSheet = [&](const QString &name) {
        book.addSheet(name);
        for (size_t c = 0; c < widths.size() && c < size_t(Workbook::kMaxColumns); ++c)
            book.setColumnWidth(int(c), widthInCharacters(widths[c]));
        if (pageCount > 0)
            book.setPageSetup(setup);
    };
    startSheet(report.title);
    int row = 0, pagesOnSheet = 0;
    auto isHeader = [](const report::GridRow &line) {
        return !line.cells.empty() && line.cells.front().item->part == PagePart::Header;
    };
    for (int p = 0; p < pageCount; ++p) {
        const report::PreparedPage &page = report.pages[size_t(p)];
        // The rows this page gives the sheet: no footer, the page header only where a sheet starts.
        std::vector<report::GridRow> lines;
        for (report::GridRow &line : report::gridRows(page)) {
            const PagePart part = line.cells.empty() ? PagePart::Body : line.cells.front().item->part;
            if (part == PagePart::Footer)
                continue;
            const bool empty = std::all_of(line.cells.begin(), line.cells.end(),
                                           [](const report::GridCell &c) { return c.item->text.isEmpty(); });
            if (empty && !keepEmptyLines)
                continue;
            lines.push_back(std::move(line));
        }
        const int bodyLines = int(std::count_if(lines.begin(), lines.end(), [&](const auto &l) { return !isHeader(l); }));
        if (lines.empty() || (bodyLines == 0 && row > 0))
            continue;
        // A sheet holds 65,536 rows and its readers take 1,026 page breaks; a longer report goes on
        // to a further sheet, at a page's start, whose first rows are the page header again.
        if (row > 0 && (row + bodyLines > Workbook::kMaxRows || pagesOnSheet > Workbook::kMaxPageBreaks)) {
            startSheet(report.title + QStringLiteral(" (%1)").arg(book.sheetCount() + 1));
            row = 0;
            pagesOnSheet = 0;
        }
        if (row > 0) {
            std::erase_if(lines, isHeader);
            book.addPageBreak(row);
        }
        ++pagesOnSheet;
        // A row reaches down to the next one (gaps included), the page's last as far as its boxes.
        std::vector<SheetCell> cells;
        int titleFirst = -1, titleLast = -1;
        for (size_t l = 0; l < lines.size(); ++l) {
            const report::GridRow &line = lines[l];
            const double next = l + 1 < lines.size() ? lines[l + 1].top : line.top + line.height;
            book.setRowHeight(row + int(l), std::max(0.5, next - line.top));
            if (!line.cells.empty() && line.cells.front().item->part == PagePart::Header) {
                titleFirst = titleFirst < 0 ? row + int(l) : titleFirst;
                titleLast = row + int(l);
            }
            int column = 0;
            for (const report::GridCell &c : line.cells) {
                column = std::max(column, report::columnOf(columns, c.x));
                // A box over several columns (a title, a group's name) is one merged cell.
                const int last = lastColumnOf(columns, widths, column, c.x + c.width);
                // A box over the rows below (a column title over two rows of titles) merges down.
                size_t lastLine = l;
                while (lastLine + 1 < lines.size() && lines[lastLine + 1].top < line.top + c.item->rect.height() - 0.5)
                    ++lastLine;
                cells.push_back(SheetCell{&c, row + int(l), row + int(lastLine), column, last});
                column = last + 1;
            }
        }
        if (row == 0 && titleFirst >= 0)
            book.setPrintTitleRows(titleFirst, titleLast);
        for (const SheetCell &s : cells) {
            const QString &text = s.cell->item->text;
            if (text.isEmpty())
                continue;
            int lastRow = s.row;
            for (int r = s.row + 1; r <= s.lastRow; ++r) {
                // Down only over rows where nothing else starts in these columns.
                const bool free = std::none_of(cells.begin(), cells.end(), [&](const SheetCell &o) {
                    return o.row == r && o.column <= s.lastColumn && s.column <= o.lastColumn && !o.cell->item->text.isEmpty();
                });
                if (!free)
                    break;
                lastRow = r;
            }
            if ((s.lastColumn > s.column || lastRow > s.row) && s.lastColumn < Workbook::kMaxColumns)
                book.merge(s.row, lastRow, s.column, s.lastColumn);
            const XlsCellStyle style = cellStyle(report.style(*s.cell->item));
            if (const std::optional<double> n = printedNumber(text))
                book.setNumber(s.row, s.column, *n, style);
            else if (const QDate d = printedDate(text); d.isValid())
                book.setDate(s.row, s.column, d, style);
            else
                book.setText(s.row, s.column, text, style);
        }
        row += int(lines.size());
    }
}

} // namespace

void ReportWorkbookFilter::write(const report::PreparedReport &report, QIODevice &out) const
{
    XlsWorkbook book;
    layOut(report, keepEmptyLines, book);
    report::writeAll(out, book.toBytes());
}

void ReportXlsxFilter::write(const report::PreparedReport &report, QIODevice &out) const
{
    XlsxWorkbook book;
    layOut(report, keepEmptyLines, book);
    report::writeAll(out, book.toBytes());
}

std::unique_ptr<report::ExportFilter> createReportExportFilter(QStringView key)
{
    if (key.compare(u"xls", Qt::CaseInsensitive) == 0)
        return std::make_unique<ReportWorkbookFilter>();
    if (key.compare(u"xlsx", Qt::CaseInsensitive) == 0)
        return std::make_unique<ReportXlsxFilter>();
    return report::ExportFilters::create(key);
}

std::vector<std::unique_ptr<report::ExportFilter>> reportExportFilters()
{
    std::vector<std::unique_ptr<report::ExportFilter>> all = report::ExportFilters::all();
    const auto rtf = std::find_if(all.begin(), all.end(), [](const auto &f) { return f->key() == u"rtf"; });
    const auto at = rtf == all.end() ? 0 : rtf - all.begin() + 1;
    all.insert(all.begin() + at, std::make_unique<ReportXlsxFilter>());
    all.insert(all.begin() + at, std::make_unique<ReportWorkbookFilter>());
    return all;
}

QStringList reportExportKeys() { return report::ExportFilters::keys() << QStringLiteral("xls") << QStringLiteral("xlsx"); }

} // namespace tabulon
