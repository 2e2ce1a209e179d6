#include "gridexport.h"

#include "xlsworkbook.h"
#include "xlsxworkbook.h"
#include "data/safefilewriter.h"
#include "memtable/cp1251.h"

#include <QRegularExpression>

#include <QFileInfo>
#include <algorithm>

namespace tabulon {

using grid::GridSheet;
using grid::SheetBand;
using grid::SheetColumn;

GridExportFormat gridExportFormatForFilter(int filterIndex)
{
    switch (filterIndex) {
    case 1:
        return GridExportFormat::Xls;
    case 2:
        return GridExportFormat::Xlsx;
    case 3:
        return GridExportFormat::Html;
    case 4:
        return GridExportFormat::Text;
    default:
        return GridExportFormat::Rtf;
    }
}

bool gridExportFormatFromKey(QStringView key, GridExportFormat *format)
{
    const QString k = key.toString().toLower();
    if (k == u"rtf")
        *format = GridExportFormat::Rtf;
    else if (k == u"xls")
        *format = GridExportFormat::Xls;
    else if (k == u"xlsx")
        *format = GridExportFormat::Xlsx;
    else if (k == u"html" || k == u"htm")
        *format = GridExportFormat::Html;
    else if (k == u"txt")
        *format = GridExportFormat::Text;
    else
        return false;
    return true;
}

namespace {

// For each column: the band it lies under, or -1.
std::vector<int> bandOf(const GridSheet &sheet, const std::vector<SheetBand> &bands)
{
    std::vector<int> out(sheet.columns.size(), -1);
    for (int b = 0; b < int(bands.size()); ++b)
        for (int c = bands[size_t(b)].first; c <= bands[size_t(b)].last; ++c)
            out[size_t(c)] = b;
    return out;
}

// ---------------------------------------------------------------- RTF

QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u == u'\r') {
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else {
            const int b = memtable::cp1251::fromUnicode(u);
            if (b >= 0x80) {
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            } else {
                // A character without a Windows-1251 byte: its Unicode value, '?' for old readers.
                out += "\\u" + QByteArray::number(qint16(u)) + "?";
            }
        }
    }
    return out;
}

constexpr int kPageWidthTwips = 16838;  // A4 landscape
constexpr int kPageHeightTwips = 11906;
constexpr int kMarginTwips = 567;       // 10 mm

// Arial at 8 points: about 100 twips a character (bold and Cyrillic capitals included), and the
// cell's inner padding on both sides. Measured without fonts: the command line has none loaded.
constexpr int kCharTwips = 100;
constexpr int kCellPadding = 2 * 57 + 40;
constexpr int kLongestWanted = 40; // characters a column is widened for before its text wraps

std::vector<int> rtfRightEdges(const GridSheet &sheet)
{
    // Each column is at least as wide as its longest word (a word never breaks inside) and at
    // most as wide as its longest text; room left on the page goes to the columns whose texts
    // would wrap, in proportion to what they lack.
    const size_t n = sheet.columns.size();
    std::vector<long> least(n), wanted(n);
    auto measure = [](const QString &text, long &word, long &whole) {
        for (const QString &w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            word = std::max<long>(word, w.size());
        whole = std::max<long>(whole, std::min<long>(text.size(), kLongestWanted));
    };
    for (size_t c = 0; c < n; ++c) {
        long word = 2, whole = 2;
        measure(sheet.columns[c].lower, word, whole);
        for (const auto &row : sheet.rows)
            measure(GridSheet::text(row[c]), word, whole);
        least[c] = word * kCharTwips + kCellPadding;
        wanted[c] = std::max(least[c], whole * kCharTwips + kCellPadding);
    }
    const long room = kPageWidthTwips - 2 * kMarginTwips;
    long sumLeast = 0, sumWanted = 0;
    for (size_t c = 0; c < n; ++c) {
        sumLeast += least[c];
        sumWanted += wanted[c];
    }
    std::vector<int> widths(n);
    for (size_t c = 0; c < n; ++c) {
        if (sumWanted <= room)
            widths[c] = int(wanted[c] + (room - sumWanted) * wanted[c] / std::max(1L, sumWanted));
        else if (sumLeast <= room)
            widths[c] = int(least[c] + (wanted[c] - least[c]) * (room - sumLeast) / std::max(1L, sumWanted - sumLeast));
        else // even the words do not fit across: narrowed to the page as they are
            widths[c] = int(least[c] * room / sumLeast);
    }
    std::vector<int> edges;
    long x = 0;
    for (int w : widths) {
        x += w;
        edges.push_back(int(x));
    }
    return edges;
}

const char *const kCellBorders = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                                 "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";

} // namespace

QByteArray gridToRtf(const GridSheet &sheet)
{
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
           "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n";
    out += "\\paperw" + QByteArray::number(kPageWidthTwips) + "\\paperh" + QByteArray::number(kPageHeightTwips)
        + "\\landscape\\margl" + QByteArray::number(kMarginTwips) + "\\margr" + QByteArray::number(kMarginTwips)
        + "\\margt" + QByteArray::number(kMarginTwips) + "\\margb" + QByteArray::number(kMarginTwips) + "\n";
    out += "\\uc1\\pard\\plain\\f0\\fs16\n";
    if (sheet.columns.empty()) {
        out += "\\par}\n";
        return out;
    }
    const std::vector<int> edges = rtfRightEdges(sheet);
    const std::vector<SheetBand> bands = sheet.bands();
    const std::vector<int> band = bandOf(sheet, bands);
    const QByteArray rowStart = "\\trowd\\trgaph57\\trleft0";

    auto cell = [&](const QByteArray &text, bool bold, bool right, bool center) {
        QByteArray c = "\\pard\\intbl";
        c += center ? "\\qc" : right ? "\\qr" : "\\ql";
        c += "\\plain\\f0\\fs16";
        if (bold)
            c += "\\b";
        c += " " + text + "\\cell\n";
        return c;
    };

    if (!bands.empty()) {
        // Upper level: a band's cell spans its columns; a one-level title spans both rows.
        QByteArray defs, cells;
        for (int c = 0; c < int(sheet.columns.size()); ++c) {
            const int b = band[size_t(c)];
            if (b >= 0) {
                if (c != bands[size_t(b)].last)
                    continue;
                defs += QByteArray(kCellBorders) + "\\clvertalc\\cellx" + QByteArray::number(edges[size_t(c)]);
                cells += cell(rtfText(bands[size_t(b)].title), true, false, true);
            } else {
                defs += QByteArray("\\clvmgf") + kCellBorders + "\\clvertalc\\cellx" + QByteArray::number(edges[size_t(c)]);
                cells += cell(rtfText(sheet.columns[size_t(c)].lower), true, false, true);
            }
        }
        out += rowStart + "\\trhdr" + defs + "\n" + cells + "\\row\n";
    }
    {
        QByteArray defs, cells;
        for (int c = 0; c < int(sheet.columns.size()); ++c) {
            const bool merged = !bands.empty() && band[size_t(c)] < 0;
            defs += QByteArray(merged ? "\\clvmrg" : "") + kCellBorders + "\\clvertalc\\cellx"
                + QByteArray::number(edges[size_t(c)]);
            cells += cell(merged ? QByteArray() : rtfText(sheet.columns[size_t(c)].lower), true, false, true);
        }
        out += rowStart + "\\trhdr" + defs + "\n" + cells + "\\row\n";
    }
    QByteArray defs;
    for (int c = 0; c < int(sheet.columns.size()); ++c)
        defs += QByteArray(kCellBorders) + "\\cellx" + QByteArray::number(edges[size_t(c)]);
    for (const std::vector<QVariant> &row : sheet.rows) {
        out += rowStart + defs + "\n";
        for (size_t c = 0; c < sheet.columns.size(); ++c)
            out += cell(rtfText(GridSheet::text(row[c])), false, sheet.columns[c].numeric, false);
        out += "\\row\n";
    }
    out += "\\pard\\par}\n";
    return out;
}

// ---------------------------------------------------------------- Excel

namespace {

// Printed as the grid prints on paper: A4 landscape, shrunk to the page across but never below
// three quarters of the size (a wider grid goes on over more pages across), the column titles on
// every page and the page numbers below.
XlsPageSetup gridPageSetup(double widthInCharacters)
{
    constexpr double kMmPerCharacter = 1.9; // a character of the default 10 pt font, with its gap
    constexpr double kSmallest = 0.75;
    XlsPageSetup page;
    page.landscape = true;
    page.left = page.right = page.top = page.bottom = 10;
    const double across = (297 - page.left - page.right) / std::max(1.0, widthInCharacters * kMmPerCharacter);
    page.scale = int(100 * std::clamp(across, kSmallest, 1.0));
    page.footer = QStringLiteral("&CЛист &P из &N");
    return page;
}

// The cells both workbook formats hold: titles bold (a band over its columns and a one-level title
// over both title rows merged), numbers, dates and texts typed as the grid has them. Rows past what
// a sheet holds go on to further sheets.
template<class Workbook>
void fillWorkbook(Workbook &book, const GridSheet &sheet, const QString &sheetName)
{
    const std::vector<SheetBand> bands = sheet.bands();
    const std::vector<int> band = bandOf(sheet, bands);
    const int titleRows = bands.empty() ? 1 : 2;
    const int columns = std::min<int>(int(sheet.columns.size()), Workbook::kMaxColumns);
    size_t next = 0;
    int part = 0;
    do {
        book.addSheet(part == 0 ? sheetName : sheetName + QStringLiteral(" (%1)").arg(part + 1));
        double widthInCharacters = 0;
        for (int c = 0; c < columns; ++c) {
            const SheetColumn &col = sheet.columns[size_t(c)];
            // Screen pixels to characters of the default font (about 7 pixels each).
            const double width = std::max(4, (col.width + 6) / 7) + 0.5; // half a character of padding
            book.setColumnWidth(c, width);
            widthInCharacters += width;
            if (bands.empty()) {
                book.setText(0, c, col.lower, true);
            } else if (band[size_t(c)] < 0) {
                book.setText(0, c, col.lower, true);
                book.merge(0, 1, c, c);
            } else {
                const SheetBand &b = bands[size_t(band[size_t(c)])];
                if (c == b.first) {
                    book.setText(0, c, b.title, true);
                    book.merge(0, 0, b.first, std::min(b.last, columns - 1));
                }
                book.setText(1, c, col.lower, true);
            }
        }
        book.setPageSetup(gridPageSetup(widthInCharacters));
        book.setPrintTitleRows(0, titleRows - 1);
        for (int r = titleRows; r < Workbook::kMaxRows && next < sheet.rows.size(); ++r, ++next) {
            const std::vector<QVariant> &row = sheet.rows[next];
            for (int c = 0; c < columns; ++c) {
                const QVariant &v = row[size_t(c)];
                if (!v.isValid() || v.isNull())
                    continue;
                if (v.typeId() == QMetaType::LongLong)
                    book.setNumber(r, c, double(v.toLongLong()));
                else if (v.typeId() == QMetaType::QDate)
                    book.setDate(r, c, v.toDate());
                else
                    book.setText(r, c, v.toString());
            }
        }
        ++part;
    } while (next < sheet.rows.size());
}

} // namespace

QByteArray gridToXls(const GridSheet &sheet, const QString &sheetName)
{
    XlsWorkbook book;
    fillWorkbook(book, sheet, sheetName);
    return book.toBytes();
}

QByteArray gridToXlsx(const GridSheet &sheet, const QString &sheetName)
{
    XlsxWorkbook book;
    fillWorkbook(book, sheet, sheetName);
    book.freezeRows(sheet.bands().empty() ? 1 : 2);
    return book.toBytes();
}

// ---------------------------------------------------------------- HTML

namespace {

QByteArray html(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

} // namespace

QByteArray gridToHtml(const GridSheet &sheet, const QString &title)
{
    QByteArray out;
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
    out += "<title>" + html(title) + "</title>\n";
    out += "<style>\ntable { border-collapse: collapse; font-family: Arial, sans-serif; font-size: 9pt; }\n"
           "th, td { border: 1px solid #808080; padding: 1px 4px; }\n"
           "th { background: #e0e0e0; font-weight: bold; text-align: center; }\n"
           "td.n { text-align: right; }\n</style>\n</head>\n<body>\n<table>\n";
    const std::vector<SheetBand> bands = sheet.bands();
    const std::vector<int> band = bandOf(sheet, bands);
    out += "<thead>\n";
    if (!bands.empty()) {
        out += "<tr>";
        for (int c = 0; c < int(sheet.columns.size()); ++c) {
            const int b = band[size_t(c)];
            if (b < 0) {
                out += "<th rowspan=\"2\">" + html(sheet.columns[size_t(c)].lower) + "</th>";
            } else if (c == bands[size_t(b)].first) {
                const int span = bands[size_t(b)].last - bands[size_t(b)].first + 1;
                out += "<th colspan=\"" + QByteArray::number(span) + "\">" + html(bands[size_t(b)].title) + "</th>";
            }
        }
        out += "</tr>\n";
    }
    out += "<tr>";
    for (int c = 0; c < int(sheet.columns.size()); ++c)
        if (bands.empty() || band[size_t(c)] >= 0)
            out += "<th>" + html(sheet.columns[size_t(c)].lower) + "</th>";
    out += "</tr>\n</thead>\n<tbody>\n";
    for (const std::vector<QVariant> &row : sheet.rows) {
        out += "<tr>";
        for (size_t c = 0; c < sheet.columns.size(); ++c) {
            out += sheet.columns[c].numeric ? "<td class=\"n\">" : "<td>";
            out += html(GridSheet::text(row[c]));
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n</body>\n</html>\n";
    return out;
}

// ---------------------------------------------------------------- text

QByteArray gridToText(const GridSheet &sheet)
{
    // Columns separated by tabs, one line per row; with two title levels the first line holds
    // the upper titles over the first column of their run. UTF-8 with a byte-order mark, so that
    // editors and spreadsheets recognise the Cyrillic text.
    QString out;
    const std::vector<SheetBand> bands = sheet.bands();
    auto line = [&](const QStringList &cells) { out += cells.join(u'\t') + QStringLiteral("\r\n"); };
    if (!bands.empty()) {
        QStringList upper;
        for (int c = 0; c < int(sheet.columns.size()); ++c) {
            QString t;
            for (const SheetBand &b : bands)
                if (b.first == c)
                    t = b.title;
            upper << t;
        }
        line(upper);
    }
    QStringList titles;
    for (const SheetColumn &c : sheet.columns)
        titles << c.lower;
    line(titles);
    for (const std::vector<QVariant> &row : sheet.rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << GridSheet::text(v).replace(u'\t', u' ').replace(u'\n', u' ').remove(u'\r');
        line(cells);
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

QByteArray gridToBytes(const GridSheet &sheet, GridExportFormat format, const QString &title)
{
    switch (format) {
    case GridExportFormat::Rtf:
        return gridToRtf(sheet);
    case GridExportFormat::Xls:
        return gridToXls(sheet);
    case GridExportFormat::Xlsx:
        return gridToXlsx(sheet);
    case GridExportFormat::Html:
        return gridToHtml(sheet, title);
    case GridExportFormat::Text:
        return gridToText(sheet);
    }
    return {};
}

bool exportGridSheet(const GridSheet &sheet, GridExportFormat format, const QString &path, QString *error,
                     const QString &title, FileSystem &fs)
{
    QString why;
    if (SafeFileWriter::save(path, gridToBytes(sheet, format, title), &why, fs))
        return true;
    if (error)
        *error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(QFileInfo(path).fileName(), why);
    return false;
}

} // namespace tabulon
