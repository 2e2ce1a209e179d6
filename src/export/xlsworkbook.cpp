/*
 * Builds an Excel 97-2003 workbook in memory and turns it into file bytes. The setters check each
 * position, then store cells, widths, heights, merges, page setup, breaks and print titles in the
 * last sheet started; if no sheet exists yet, one is created and named by its index. Each distinct
 * XlsCellStyle gets an XF index after the 18 fixed ones, and workbookStream writes fonts and XFs
 * in that same order so the indexes match. The globals stream writes each sheet's BOUNDSHEET with
 * a zero offset, then fills in the real offset as it appends that sheet's stream. toBytes pads the
 * result and wraps it with compoundFile, which lays out FAT, DIFAT, stream and directory sectors.
 */
#include "xlsworkbook.h"

#include "data/safefilewriter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstring>

namespace tabulon {

namespace {

// Little-endian record building.
class Bytes
{
public:
    // The bytes appended so far; callers hand this on as a record body or splice it into the
    // output.
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    // The double's bit pattern is copied into an integer so that qToLittleEndian can order its 8
    // bytes; the IEEE value itself is not changed.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
    }
    // A string as BIFF8 stores it: a count, the flag for UTF-16, the characters.
    void text(const QString &s, bool longCount)
    {
        // The count is in UTF-16 code units, so a surrogate pair counts as 2. The one-byte form is
        // used only for the font name and for sheet names, which sheetName cuts to 31 characters.
        if (longCount)
            u16(quint16(s.size()));
        else
            u8(quint8(s.size()));
        // Because of this flag, every character that follows is written as two bytes, with no
        // 8-bit compression.
        u8(1);
        for (QChar c : s)
            u16(c.unicode());
    }
};

// Every BIFF record is its 16-bit id, then its body's length in bytes as a 16-bit value, then the
// body itself.
void record(QByteArray &out, quint16 id, const QByteArray &body)
{
    Bytes r;
    r.u16(id);
    r.u16(quint16(body.size()));
    out += r.data;
    out += body;
}

// The caller passes the kind of substream. The globals stream and each sheet stream each begin
// with one of these records.
QByteArray bof(quint16 type)
{
    Bytes b;
    b.u16(0x0600); // BIFF8
    b.u16(type);
    b.u16(0x0DBB); // build
    b.u16(0x07CC); // year
    b.u32(0);
    b.u32(0x06);
    return b.data;
}

// The height is stored in twips (points × 20) and clamped to 20..8191. For example, 10 pt gives
// 200 and 11.5 pt gives 230. The weight is 700 for bold and 400 otherwise.
QByteArray font(bool bold, double points = 10, bool italic = false)
{
    Bytes b;
    b.u16(quint16(std::clamp(std::lround(points * 20), 20L, 8191L))); // twips
    b.u16(italic ? 0x0002 : 0);
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(204); // Cyrillic character set
    b.u8(0);
    b.text(QStringLiteral("Arial"), false);
    return b.data;
}

// Used only for the fixed XFs that workbookStream writes first: 15 style XFs and then the plain,
// bold and date cell XFs. fontIndex is 0 or 5 there.
QByteArray xf(quint16 fontIndex, bool style, quint16 format = 0)
{
    Bytes b;
    b.u16(fontIndex);
    b.u16(format);                      // 0: General
    b.u16(style ? 0xFFF5 : 0x0001);     // locked; a style, or a cell of style 0
    b.u8(0x20);                         // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0x00 : 0xF8);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);                      // default pattern colours
    return b.data;
}

// These indexes follow the order of the XF records in workbookStream. XFs 0–14 are styles, 15 is
// plain, 16 is bold, 17 is date, and styles_ starts at 18. Fonts are numbered 0–3 and then 5,
// because index 4 is skipped, so the first style font written is 6.
constexpr quint16 kCellXf = 15;
constexpr quint16 kBoldXf = 16;
constexpr quint16 kDateXf = 17;
constexpr quint16 kDateFormat = 164; // the first number format of a workbook's own
constexpr quint16 kFirstStyleXf = 18;
constexpr quint16 kFirstStyleFont = 6;

// A cell format of a style: its font, alignment, wrapping and thin black borders.
QByteArray styleXf(const XlsCellStyle &st, quint16 fontIndex)
{
    Bytes b;
    b.u16(fontIndex);
    b.u16(st.date ? kDateFormat : 0);
    b.u16(0x0001); // locked, a cell of style 0
    // The horizontal alignment sits in the low bits, wrap is 0x08, and the vertical alignment is
    // shifted up 4 bits. For example, Center (2) with wrap and VAlign::Center (1) gives 2|8|16 =
    // 0x1A.
    b.u8(quint8(int(st.align) | (st.wrap ? 0x08 : 0) | (int(st.valign) << 4)));
    b.u8(0);
    b.u8(0);
    b.u8(0xFC);
    constexpr quint32 thin = 1, black = 8;
    // Each side that is set gets the thin line style in its own 4-bit slot. The left and right
    // colours go in bits 16 and 23, and the next word carries the top and bottom colours.
    b.u32((st.left ? thin : 0) | (st.right ? thin << 4 : 0) | (st.top ? thin << 8 : 0) | (st.bottom ? thin << 12 : 0)
          | (black << 16) | (black << 23));
    b.u32(black | (black << 7));
    b.u16(0x20C0);
    return b.data;
}

// 1440 twips per inch divided by 25.4 mm, about 56.69. A 5 mm row therefore becomes 283 twips.
constexpr double kTwipsPerMm = 1440 / 25.4;

// Writes the sheet's print records: WSBOOL, page breaks, header, footer, the four margins and
// SETUP. sheetStream calls it only when the sheet has a page setup, and the page breaks are
// written only from here.
void pageSetupRecords(QByteArray &out, const XlsPageSetup &p, const std::vector<int> &breaks)
{
    {
        Bytes w;
        w.u16(0x04C1 | (p.fitToWidth ? 0x0100 : 0)); // outline defaults; fit to pages
        record(out, 0x0081, w.data); // WSBOOL
    }
    if (!breaks.empty()) {
        // addPageBreak keeps the rows strictly ascending. Each break spans columns 0 to 0xFF.
        Bytes b;
        b.u16(quint16(breaks.size()));
        for (int row : breaks) {
            b.u16(quint16(row));
            b.u16(0);
            b.u16(0xFF);
        }
        record(out, 0x001B, b.data); // HORIZONTALPAGEBREAKS
    }
    // Empty codes give an empty HEADER or FOOTER body. Otherwise at most 255 characters are
    // written with a 16-bit count.
    auto headerText = [](const QString &codes) {
        Bytes t;
        if (!codes.isEmpty())
            t.text(codes.left(255), true);
        return t.data;
    };
    record(out, 0x0014, headerText(p.header)); // HEADER
    record(out, 0x0015, headerText(p.footer)); // FOOTER
    // Margins are stored as inches in doubles, and a negative length becomes 0. For example, the
    // default left margin of 20 mm becomes about 0.787.
    auto inches = [](double mm) {
        Bytes m;
        m.f64(std::max(0.0, mm) / 25.4);
        return m.data;
    };
    record(out, 0x0026, inches(p.left));
    record(out, 0x0027, inches(p.right));
    record(out, 0x0028, inches(p.top));
    record(out, 0x0029, inches(p.bottom));
    Bytes setup;
    setup.u16(quint16(p.paper));
    // The scale is clamped to 10..400; for example, 500 is written as 400.
    setup.u16(quint16(std::clamp(p.scale, 10, 400))); // scale, %
    setup.u16(1);                        // first page number
    setup.u16(p.fitToWidth ? 1 : 0);     // pages across
    setup.u16(0);                        // pages down: as many as it takes
    setup.u16(p.landscape ? 0x0000 : 0x0002);
    setup.u16(600);
    setup.u16(600);
    setup.f64(p.headerMargin / 25.4);
    setup.f64(p.footerMargin / 25.4);
    setup.u16(1);                        // copies
    record(out, 0x00A1, setup.data);     // SETUP
}

// Replaces each forbidden character with '_' and keeps the first 31 characters. An empty result
// becomes «Лист» followed by the 1-based index. For example, "A/B" becomes "A_B", and an empty
// name at index 2 becomes "Лист3".
QString sheetName(QString name, int index)
{
    // Names are at most 31 characters and cannot hold : \ / ? * [ ]
    for (QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(c, u'_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Лист%1").arg(index + 1) : name;
}

} // namespace

// Creates a sheet on the first write, so cells written before any addSheet land on a sheet named
// «Лист1».
XlsWorkbook::Sheet &XlsWorkbook::current()
{
    if (sheets_.empty())
        addSheet(QString());
    return sheets_.back();
}

void XlsWorkbook::addSheet(const QString &name)
{
    Sheet s;
    // The index is the number of sheets before this one, which makes the fallback name's number
    // 1-based.
    s.name = sheetName(name, int(sheets_.size()));
    sheets_.push_back(std::move(s));
}

void XlsWorkbook::setColumnWidth(int column, double characters)
{
    // Out-of-range columns are ignored. A width written again for the same column replaces the
    // earlier one.
    if (column >= 0 && column < kMaxColumns)
        current().widths[column] = std::clamp(characters, 0.1, 255.0);
}

void XlsWorkbook::setRowHeight(int row, double mm)
{
    if (row >= 0 && row < kMaxRows)
        current().heights[row] = std::clamp(mm, 0.1, 409.0 * 25.4 / 72); // at most 409 points
}

void XlsWorkbook::setPageSetup(const XlsPageSetup &setup) { current().page = setup; }

void XlsWorkbook::addPageBreak(int row)
{
    Sheet &s = current();
    // Row 0 and rows that are not above the last break are dropped. For example, after 40 and 80,
    // a break at 60 or another at 80 is ignored, and the list stops growing at kMaxPageBreaks.
    if (row > 0 && row < kMaxRows && int(s.pageBreaks.size()) < kMaxPageBreaks
        && (s.pageBreaks.empty() || s.pageBreaks.back() < row))
        s.pageBreaks.push_back(row);
}

void XlsWorkbook::setPrintTitleRows(int firstRow, int lastRow)
{
    Sheet &s = current();
    // An invalid range clears the titles. A titleFirst of -1 is what workbookStream checks to
    // write no NAME for the sheet.
    if (firstRow < 0 || lastRow < firstRow || lastRow >= kMaxRows)
        s.titleFirst = s.titleLast = -1;
    else
        std::tie(s.titleFirst, s.titleLast) = std::pair(firstRow, lastRow);
}

// Positions outside the sheet are dropped without notice. Writing the same cell again replaces it.
// rows and columns only grow, holding one past the highest index used, and DIMENSIONS reads them.
void XlsWorkbook::put(int row, int column, std::variant<QString, double> value, quint16 xf)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    Sheet &s = current();
    if (QString *text = std::get_if<QString>(&value))
        text->truncate(kMaxText);
    s.cells[{row, column}] = Cell{std::move(value), xf};
    s.rows = std::max(s.rows, row + 1);
    s.columns = std::max(s.columns, column + 1);
}

void XlsWorkbook::setText(int row, int column, const QString &text, bool bold)
{
    put(row, column, text, bold ? kBoldXf : kCellXf);
}

void XlsWorkbook::setNumber(int row, int column, double value, bool bold)
{
    put(row, column, value, bold ? kBoldXf : kCellXf);
}

// Counts days from 30.12.1899. For example, 1.1.1900 gives 2 and 1.1.2000 gives 36526.
double XlsWorkbook::dateSerial(const QDate &date) { return double(QDate(1899, 12, 30).daysTo(date)); }

void XlsWorkbook::setDate(int row, int column, const QDate &date) { put(row, column, dateSerial(date), kDateXf); }

// Equal styles share one XF through styleXf_, which is keyed by the defaulted comparison. A new
// style's XF is 18 plus its position in styles_. For example, the first style gets 18, a second
// distinct one 19, and the first again gets 18.
quint16 XlsWorkbook::xfOf(const XlsCellStyle &style)
{
    if (auto it = styleXf_.find(style); it != styleXf_.end())
        return it->second;
    // Past about 4,000 formats readers give up; the plain cell format serves the rest.
    if (styles_.size() >= 3900)
        return style.date ? kDateXf : kCellXf;
    styles_.push_back(style);
    const quint16 xf = quint16(kFirstStyleXf + styles_.size() - 1);
    styleXf_.emplace(style, xf);
    return xf;
}

void XlsWorkbook::setText(int row, int column, const QString &text, const XlsCellStyle &style)
{
    put(row, column, text, xfOf(style));
}

void XlsWorkbook::setNumber(int row, int column, double value, const XlsCellStyle &style)
{
    put(row, column, value, xfOf(style));
}

void XlsWorkbook::setDate(int row, int column, const QDate &date, XlsCellStyle style)
{
    // Setting the flag makes a style that differs only by date get its own XF, one with the
    // dd.mm.yyyy format.
    style.date = true;
    put(row, column, dateSerial(date), xfOf(style));
}

void XlsWorkbook::merge(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    // Reversed ranges, ranges outside the sheet and single-cell ranges are ignored.
    if (firstRow < 0 || lastRow >= kMaxRows || firstColumn < 0 || lastColumn >= kMaxColumns
        || (firstRow == lastRow && firstColumn == lastColumn) || firstRow > lastRow || firstColumn > lastColumn)
        return;
    current().merges.push_back(Range{firstRow, lastRow, firstColumn, lastColumn});
}

// Writes the records in this order: BOF, print setup, COLINFO, DIMENSIONS, ROW, cells,
// MERGEDCELLS, WINDOW2 and EOF.
QByteArray XlsWorkbook::sheetStream(const Sheet &s) const
{
    QByteArray out;
    record(out, 0x0809, bof(0x0010));
    if (s.page)
        pageSetupRecords(out, *s.page, s.pageBreaks);
    for (const auto &[column, width] : s.widths) {
        Bytes c;
        c.u16(quint16(column));
        c.u16(quint16(column));
        // Widths are stored in 1/256 of a character; for example, 12.5 characters becomes 3200.
        c.u16(quint16(std::lround(width * 256)));
        c.u16(kCellXf);
        c.u16(0);
        c.u16(0);
        record(out, 0x007D, c.data); // COLINFO
    }
    {
        Bytes d;
        d.u32(0);
        // The row and column limits are one past the last used index, so an empty sheet has 0 and
        // 0.
        d.u32(quint32(s.rows));
        d.u16(0);
        d.u16(quint16(s.columns));
        d.u16(0);
        record(out, 0x0200, d.data); // DIMENSIONS
    }
    for (const auto &[row, mm] : s.heights) {
        Bytes r;
        r.u16(quint16(row));
        r.u16(0);
        // Each ROW record spans the sheet's used columns, and at least one.
        r.u16(quint16(std::max(s.columns, 1)));
        // For example, 5 mm gives lround(283.46) = 283 twips, clamped to 1..0x7FFF.
        r.u16(quint16(std::clamp(std::lround(mm * kTwipsPerMm), 1L, 0x7FFFL)));
        r.u16(0);
        r.u16(0);
        r.u32(0x00000140 | (quint32(kCellXf) << 16)); // the height is the user's: no fitting to the text
        record(out, 0x0208, r.data); // ROW
    }
    // The cells map is keyed by (row, column), so LABEL and NUMBER records come out row by row,
    // left to right.
    for (const auto &[at, cell] : s.cells) {
        Bytes c;
        c.u16(quint16(at.first));
        c.u16(quint16(at.second));
        c.u16(cell.xf);
        if (const QString *text = std::get_if<QString>(&cell.value)) {
            c.text(*text, true);
            record(out, 0x0204, c.data); // LABEL
        } else {
            c.f64(std::get<double>(cell.value));
            record(out, 0x0203, c.data); // NUMBER
        }
    }
    // Merges are split at 1000 per record, each taking 8 bytes. For example, 2500 merges give
    // records of 1000, 1000 and 500.
    for (size_t i = 0; i < s.merges.size(); i += 1000) {
        const size_t n = std::min<size_t>(1000, s.merges.size() - i);
        Bytes m;
        m.u16(quint16(n));
        for (size_t k = i; k < i + n; ++k) {
            m.u16(quint16(s.merges[k].firstRow));
            m.u16(quint16(s.merges[k].lastRow));
            m.u16(quint16(s.merges[k].firstColumn));
            m.u16(quint16(s.merges[k].lastColumn));
        }
        record(out, 0x00E5, m.data); // MERGEDCELLS
    }
    {
        Bytes w;
        w.u16(0x06B6); // gridlines, headers, zeros, first and selected sheet
        w.u16(0);
        w.u16(0);
        w.u16(0x40);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        record(out, 0x023E, w.data); // WINDOW2
    }
    record(out, 0x000A, {}); // EOF
    return out;
}

QByteArray XlsWorkbook::workbookStream() const
{
    // Works on a copy so that an empty workbook can be given one default sheet without changing
    // this const object.
    std::vector<Sheet> sheets = sheets_;
    if (sheets.empty()) {
        sheets.emplace_back();
        sheets.back().name = sheetName(QString(), 0);
    }
    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes cp;
        cp.u16(1200); // UTF-16
        record(globals, 0x0042, cp.data);
    }
    {
        Bytes w;
        w.u16(0);
        w.u16(0);
        w.u16(0x4000);
        w.u16(0x2000);
        w.u16(0x0038);
        w.u16(0);
        w.u16(0);
        w.u16(1);
        w.u16(0x0258);
        record(globals, 0x003D, w.data); // WINDOW1
    }
    // Fonts 0 to 3 and 5 (there is no font 4); 5 is the bold one.
    for (int i = 0; i < 4; ++i)
        record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(true));
    // Each distinct (points, bold, italic) gets one font, numbered from 6 in order of first
    // appearance. styleFonts[i] holds the font of styles_[i]. For example, the styles 12 pt bold,
    // 10 pt, 12 pt bold map to fonts 6, 7, 6.
    std::map<std::tuple<double, bool, bool>, quint16> fonts;
    std::vector<quint16> styleFonts;
    for (const XlsCellStyle &st : styles_) {
        auto [it, added] = fonts.emplace(std::tuple(st.points, st.bold, st.italic), quint16(kFirstStyleFont + fonts.size()));
        if (added)
            record(globals, 0x0031, font(st.bold, st.points, st.italic));
        styleFonts.push_back(it->second);
    }
    {
        Bytes f;
        f.u16(kDateFormat);
        f.text(QStringLiteral("dd.mm.yyyy"), true); // a 16-bit length here
        record(globals, 0x041E, f.data); // FORMAT
    }
    // The order here must match kCellXf, kBoldXf, kDateXf and kFirstStyleXf: 15 style XFs, then
    // plain with font 0, bold with font 5, and date with font 0.
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));
    record(globals, 0x00E0, xf(5, false));
    record(globals, 0x00E0, xf(0, false, kDateFormat));
    // Written in styles_ order, so styles_[i] becomes XF 18+i, as xfOf promised.
    for (size_t i = 0; i < styles_.size(); ++i)
        record(globals, 0x00E0, styleXf(styles_[i], styleFonts[i]));
    {
        Bytes st;
        st.u16(0x8000);
        st.u8(0);
        st.u8(0xFF);
        record(globals, 0x0293, st.data); // STYLE: Normal
    }
    // The offset field is the first 4 bytes of the BOUNDSHEET body, which starts after the 4-byte
    // record header at globals.size().
    std::vector<qsizetype> offsetAt;
    for (const Sheet &s : sheets) {
        Bytes b;
        b.u32(0); // stream position of the sheet, filled in below
        b.u16(0);
        b.text(s.name, false);
        offsetAt.push_back(globals.size() + 4);
        record(globals, 0x0085, b.data); // BOUNDSHEET
    }
    // Rows repeated on every page: the sheet's built-in name Print_Titles, a reference to the
    // rows through this workbook's own list of sheets.
    if (std::any_of(sheets.begin(), sheets.end(), [](const Sheet &s) { return s.titleFirst >= 0; })) {
        // There is one EXTERNSHEET entry per sheet, so entry i refers to sheet i alone. This lets
        // each NAME's area token point at its own sheet by index.
        Bytes book;
        book.u16(quint16(sheets.size()));
        book.u16(0x0401); // this workbook
        record(globals, 0x01AE, book.data); // SUPBOOK
        Bytes ext;
        ext.u16(quint16(sheets.size()));
        for (size_t i = 0; i < sheets.size(); ++i) {
            ext.u16(0);
            ext.u16(quint16(i));
            ext.u16(quint16(i));
        }
        record(globals, 0x0017, ext.data); // EXTERNSHEET
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].titleFirst < 0)
                continue;
            Bytes n;
            n.u16(0x0020); // built in
            n.u8(0);
            n.u8(1);       // the name is one character
            // The formula is 11 bytes: the 0x3B token (1), the EXTERNSHEET index (2), first and
            // last row (2+2), and first and last column (2+2).
            n.u16(11);     // formula length
            n.u16(0);
            // This is 1-based: 0 would make the name global rather than the sheet's.
            n.u16(quint16(i + 1)); // the sheet it belongs to
            n.u32(0);
            n.u8(0);       // 8-bit characters
            n.u8(0x07);    // Print_Titles
            n.u8(0x3B);    // an area on a sheet
            n.u16(quint16(i));
            n.u16(quint16(sheets[i].titleFirst));
            n.u16(quint16(sheets[i].titleLast));
            n.u16(0);
            n.u16(0xFF);
            record(globals, 0x0018, n.data); // NAME
        }
    }
    record(globals, 0x000A, {});

    // The globals must be finished, ending with EOF, before any sheet is added, because each
    // offset is the stream's size at the moment that sheet is appended.
    QByteArray stream = globals;
    for (size_t i = 0; i < sheets.size(); ++i) {
        qToLittleEndian(quint32(stream.size()), stream.data() + offsetAt[i]);
        stream += sheetStream(sheets[i]);
    }
    return stream;
}

QByteArray XlsWorkbook::toBytes() const
{
    QByteArray stream = workbookStream();
    // Streams below 4096 bytes would belong in the container's small-stream area; padding the
    // workbook past that size keeps the container simple and readers stop at the last EOF.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    return compoundFile(QStringLiteral("Workbook"), stream);
}

bool XlsWorkbook::save(const QString &path, QString *error, FileSystem &fs) const
{
    return SafeFileWriter::save(path, toBytes(), error, fs);
}

// ------------------------------------------------------------------ compound file

QByteArray compoundFile(const QString &streamName, const QByteArray &stream)
{
    // Sectors are 512 bytes, and each FAT or DIFAT sector holds 128 32-bit entries. The kFree,
    // kEnd, kFat and kDifat markers fill the entries that are not chain links.
    constexpr quint32 kSector = 512;
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    constexpr quint32 kPerSector = kSector / 4;
    // Rounds up; for example, 5000 bytes need 10 sectors.
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    // Sectors: FAT sectors, DIFAT sectors (past 109 FAT sectors), the stream, the directory.
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT must also count its own sectors and the DIFAT's, so the count is repeated until it
    // stops changing. For example, with 200 stream sectors the total is 202, which needs 2 FAT
    // sectors; the total is then 203, and 2 still suffice.
    for (;;) {
        const quint32 total = fatSectors + difatSectors + streamSectors + 1;
        const quint32 neededFat = (total + kPerSector - 1) / kPerSector;
        // The header lists 109 FAT sectors, and each DIFAT sector lists 127 more plus a link to
        // the next. For example, 110 FAT sectors need one DIFAT sector.
        const quint32 neededDifat = neededFat > 109 ? (neededFat - 109 + kPerSector - 2) / (kPerSector - 1) : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 firstDifat = fatSectors;
    const quint32 firstStream = fatSectors + difatSectors;
    const quint32 dirSector = firstStream + streamSectors;
    const quint32 total = dirSector + 1;

    // The table fills whole FAT sectors, and entries past the last used sector stay free.
    std::vector<quint32> fat(size_t(fatSectors) * kPerSector, kFree);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = kFat;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifat;
    // The stream occupies consecutive sectors, each pointing to the next, and the last one ends
    // the chain.
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[firstStream + i] = i + 1 < streamSectors ? firstStream + i + 1 : kEnd;
    fat[dirSector] = kEnd;
    Q_ASSERT(total <= fat.size());

    Bytes h;
    h.data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    h.data.append(QByteArray(16, '\0'));
    h.u16(0x003E);
    h.u16(0x0003);
    h.u16(0xFFFE);
    h.u16(9); // 512-byte sectors
    h.u16(6); // 64-byte small sectors
    h.data.append(QByteArray(6, '\0'));
    h.u32(0);
    h.u32(fatSectors);
    h.u32(dirSector);
    h.u32(0);
    // The small-stream cutoff of 4096. Streams at least this long live in regular sectors, which
    // is why toBytes pads the workbook up to it.
    h.u32(4096);
    h.u32(kEnd); // no small-sector table
    h.u32(0);
    h.u32(difatSectors ? firstDifat : kEnd);
    h.u32(difatSectors);
    // The FAT sectors are numbers 0 to fatSectors-1. The first 109 are listed here, and the
    // remaining header slots are free.
    for (quint32 i = 0; i < 109; ++i)
        h.u32(i < fatSectors ? i : kFree);

    QByteArray out = h.data;
    for (quint32 v : fat) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    // DIFAT sectors: the FAT sectors past the first 109, 127 per sector, then the next one.
    for (quint32 d = 0; d < difatSectors; ++d) {
        Bytes s;
        for (quint32 k = 0; k < kPerSector - 1; ++k) {
            const quint32 fatIndex = 109 + d * (kPerSector - 1) + k;
            s.u32(fatIndex < fatSectors ? fatIndex : kFree);
        }
        s.u32(d + 1 < difatSectors ? firstDifat + d + 1 : kEnd);
        out += s.data;
    }
    out += stream;
    // Zero-fills the last stream sector so that the directory starts on a sector boundary.
    out.append(QByteArray(qsizetype(streamSectors) * kSector - stream.size(), '\0'));

    // Builds one 128-byte directory entry. The name takes up to 32 UTF-16 units, and its length
    // field counts bytes including the terminating zero; for example, "Workbook" gives 18. Both
    // sibling links are empty.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        Bytes e;
        for (int i = 0; i < 32; ++i)
            e.u16(i < name.size() ? name.at(i).unicode() : 0);
        e.u16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        e.u8(type);
        e.u8(1); // black
        e.u32(0xFFFFFFFF);
        e.u32(0xFFFFFFFF);
        e.u32(child);
        e.data.append(QByteArray(16 + 4 + 16, '\0')); // class id, state, times
        e.u32(start);
        e.u32(size);
        e.u32(0);
        return e.data;
    };
    // The root's child is entry 1, the stream. Two empty entries fill the directory sector to 4 ×
    // 128 bytes.
    out += entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    out += entry(streamName, 2, 0xFFFFFFFF, firstStream, quint32(stream.size()));
    out += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    out += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return out;
}

} // namespace tabulon
