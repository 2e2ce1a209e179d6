/*
 * Reads an .xls file back in two layers. readCompoundStream finds a named stream inside the
 * compound container by following its sector tables and its directory. readXls walks the records
 * of the "Workbook" stream into an XlsContent. It first makes a pass over the global records with
 * no sheet, which collects sheet names, number formats, XFs and where each sheet's records begin.
 * It then makes one pass per sheet from that offset. Every failure ends up as text in the error
 * field, and formatOf later joins a cell's XF with the formats collected.
 */
#include "xlsreader.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace tabulon::test {

namespace {
// Every multibyte field is little-endian; neither helper checks bounds, so callers must keep at +
// 2 or at + 4 inside the array.
quint16 u16(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 u32(const QByteArray &b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
} // namespace

std::optional<QByteArray> readCompoundStream(const QByteArray &file, const QString &name, QString *error)
{
    // Sets the error text when one is asked for and yields the empty result, so each failing
    // return below is one line.
    auto fail = [&](const char *what) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromLatin1(what);
        return std::nullopt;
    };
    // A file shorter than one 512-byte header, or one not starting with the eight signature bytes,
    // is rejected before any header field is read.
    if (file.size() < 512 || !file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return fail("not a compound file");
    // The header stores the sector size as a power of two: a shift of 9 gives 512 bytes, 12 gives
    // 4096.
    const quint32 sector = 1u << u16(file, 0x1E);
    // Sector numbers count from just after the 512-byte header, so sector s starts at byte 512 + s
    // × sector size.
    auto sectorAt = [&](quint32 s) { return qsizetype(512 + qsizetype(s) * sector); };
    std::vector<quint32> fatSectors;
    // The header itself lists up to 109 sectors of the allocation table; slots holding 0xFFFFFFFF
    // are unused and skipped.
    for (int i = 0; i < 109; ++i) {
        const quint32 s = u32(file, 0x4C + i * 4);
        if (s != 0xFFFFFFFF)
            fatSectors.push_back(s);
    }
    // Further table sectors are listed in a chain of extension sectors, starting at header field
    // 0x44, with their count at 0x48. Each holds sector/4 − 1 entries, which is 127 with 512-byte
    // sectors, and its last four bytes name the next one. 0xFFFFFFFE or the count running out ends
    // the walk.
    for (quint32 d = u32(file, 0x44), n = u32(file, 0x48); n > 0 && d != 0xFFFFFFFE; --n) {
        for (quint32 k = 0; k < sector / 4 - 1; ++k) {
            const quint32 s = u32(file, sectorAt(d) + k * 4);
            if (s != 0xFFFFFFFF)
                fatSectors.push_back(s);
        }
        d = u32(file, sectorAt(d) + sector - 4);
    }
    // The number collected must equal the header's count at 0x2C, or the extension walk is not
    // trusted.
    if (fatSectors.size() != u32(file, 0x2C))
        return fail("FAT sector count differs from the header");
    std::vector<quint32> fat;
    for (quint32 s : fatSectors) {
        // Each table sector must lie wholly inside the file; the table is every entry of every
        // listed sector, in order.
        if (sectorAt(s) + sector > file.size())
            return fail("FAT sector outside the file");
        for (quint32 k = 0; k < sector / 4; ++k)
            fat.push_back(u32(file, sectorAt(s) + k * 4));
    }
    // Follows a chain from start, one whole sector per step, until 0xFFFFFFFE. A sector past the
    // table, a chain longer than the table (a loop) or a sector past the file yields nothing. A
    // negative size keeps the whole chain; any other size cuts off the last sector's slack.
    auto chain = [&](quint32 start, qsizetype size) -> std::optional<QByteArray> {
        QByteArray out;
        for (quint32 s = start, guard = 0; s != 0xFFFFFFFE; s = fat[s]) {
            if (s >= fat.size() || ++guard > fat.size() || sectorAt(s) + sector > file.size())
                return std::nullopt;
            out += file.mid(sectorAt(s), sector);
        }
        if (size >= 0)
            out.truncate(size);
        return out;
    };
    // The directory starts at header field 0x30 and its length is not recorded, so the whole chain
    // is kept.
    const auto dir = chain(u32(file, 0x30), -1);
    if (!dir)
        return fail("broken directory chain");
    // Directory entries are 128 bytes each; a partial entry at the end is ignored.
    for (qsizetype e = 0; e + 128 <= dir->size(); e += 128) {
        // The length at 0x40 counts bytes including a two-byte terminator, so the loop stops one
        // character short: 18 bytes give 8 characters.
        const int nameBytes = u16(*dir, e + 0x40);
        QString entryName;
        for (int i = 0; i + 2 < nameBytes; i += 2)
            entryName += QChar(u16(*dir, e + i));
        // The first entry whose type byte is 2 and whose name matches wins; its start sector is at
        // 0x74 and its size at 0x78.
        if (dir->at(e + 0x42) == 2 && entryName == name) {
            const auto s = chain(u32(*dir, e + 0x74), qsizetype(u32(*dir, e + 0x78)));
            if (!s)
                return fail("broken stream chain");
            return s;
        }
    }
    return fail("stream not found");
}

XlsContent readXls(const QByteArray &file)
{
    XlsContent c;
    // When the container fails, c comes back holding only the error and no sheets.
    const auto stream = readCompoundStream(file, QStringLiteral("Workbook"), &c.error);
    if (!stream)
        return c;
    const QByteArray &s = *stream;
    std::vector<quint32> sheetOffsets;
    // Each record is a 16-bit id and a 16-bit body length, followed by the body; a pass ends at
    // the 0x000A record or the stream's end. sheet is null in the global pass, so the sheet-only
    // cases skip there.
    auto readRecords = [&](qsizetype at, XlsSheet *sheet) {
        while (at + 4 <= s.size()) {
            const quint16 id = u16(s, at), len = u16(s, at + 2);
            const qsizetype body = at + 4;
            // Stops this pass with an error; the loop over the sheets then skips all the rest.
            if (body + len > s.size()) {
                c.error = QStringLiteral("record past the end");
                return;
            }
            // The next offset is fixed before the switch, so every case can break without losing
            // its place.
            at = body + len;
            // Reads a count of one byte, or two when longCount is set, and then a flag byte whose
            // bit 0 selects two-byte characters. For example, count 3 with flag 1 reads six bytes
            // as three UTF-16 units.
            auto text = [&](qsizetype p, bool longCount) {
                const int n = longCount ? u16(s, p) : quint8(s.at(p));
                p += longCount ? 2 : 1;
                const bool wide = s.at(p++) & 1;
                QString out;
                for (int i = 0; i < n; ++i)
                    out += wide ? QChar(u16(s, p + 2 * i)) : QChar(quint8(s.at(p + i)));
                return out;
            };
            switch (id) {
            case 0x000A: return; // EOF
            case 0x0042: c.codepage = u16(s, body); break;
            case 0x041E: c.formats[u16(s, body)] = text(body + 2, true); break;
            // XFs are pushed in file order, so the position in xfFormats is the XF index; each
            // keeps the format index found at offset 2.
            case 0x00E0: c.xfFormats.push_back(u16(s, body + 2)); break;
            // Each sheet's record offset and its entry are pushed together, so index i names the
            // same sheet in both; the name has a one-byte count.
            case 0x0085:
                sheetOffsets.push_back(u32(s, body));
                c.sheets.push_back(XlsSheet{});
                c.sheets.back().name = text(body + 6, false);
                break;
            // Rows are read as 32 bits at offset 4 and columns as 16 bits at offset 10; the tests
            // expect one past the last row and column used.
            case 0x0200:
                if (sheet) {
                    sheet->dimensionRows = int(u32(s, body + 4));
                    sheet->dimensionColumns = u16(s, body + 10);
                }
                break;
            // 0x0204 is read as a text cell and 0x0203 as a number. Both hold the row, the column
            // and the XF first, then the value at offset 6. The eight bytes of the double are
            // copied bit for bit.
            case 0x0204:
            case 0x0203:
                if (sheet) {
                    const std::pair<int, int> rc{u16(s, body), u16(s, body + 2)};
                    sheet->xf[rc] = u16(s, body + 4);
                    if (id == 0x0204) {
                        sheet->cells[rc] = text(body + 6, true);
                    } else {
                        double d;
                        quint64 bits = qFromLittleEndian<quint64>(s.constData() + body + 6);
                        std::memcpy(&d, &bits, 8);
                        sheet->cells[rc] = d;
                    }
                }
                break;
            // A count, then 8-byte entries of first row, last row, first column and last column.
            case 0x00E5:
                if (sheet)
                    for (int i = 0, n = u16(s, body); i < n; ++i)
                        sheet->merges.push_back({u16(s, body + 2 + i * 8), u16(s, body + 4 + i * 8),
                                                 u16(s, body + 6 + i * 8), u16(s, body + 8 + i * 8)});
                break;
            // The height is the third 16-bit field, with its top bit cleared.
            case 0x0208:
                if (sheet)
                    sheet->rowHeights[u16(s, body)] = u16(s, body + 6) & 0x7FFF;
                break;
            // A count, then 6-byte entries, of which only the first field, the row, is kept.
            case 0x001B:
                if (sheet)
                    for (int i = 0, n = u16(s, body); i < n; ++i)
                        sheet->pageBreaks.push_back(u16(s, body + 2 + i * 6));
                break;
            // An empty body leaves the footer empty instead of reading a count past the record.
            case 0x0015:
                if (sheet && len > 0)
                    sheet->footer = text(body, true);
                break;
            case 0x00A1:
                if (sheet) {
                    sheet->paper = u16(s, body);
                    sheet->scale = u16(s, body + 2);
                    // The sheet counts as landscape when bit 0x0002 of the options at offset 10 is
                    // clear.
                    sheet->landscape = !(u16(s, body + 10) & 0x0002);
                }
                break;
            case 0x0018: // a built-in Print_Titles name of rows: sheet, first and last row
                // This is taken only in the global pass and only when bytes 15 and 16 match. The
                // sheet field at offset 8 counts from 1, so it is lowered by one and checked
                // against the sheets found so far; the rows follow at offsets 19 and 21.
                if (!sheet && quint8(s.at(body + 15)) == 0x07 && quint8(s.at(body + 16)) == 0x3B) {
                    const int index = u16(s, body + 8) - 1;
                    if (index >= 0 && size_t(index) < c.sheets.size())
                        c.sheets[size_t(index)].titleRows = {u16(s, body + 19), u16(s, body + 21)};
                }
                break;
            default: break;
            }
        }
    };
    // The global pass must come first, because it fills sheetOffsets and sheets, which the sheet
    // passes index together.
    readRecords(0, nullptr);
    for (size_t i = 0; i < sheetOffsets.size() && c.error.isEmpty(); ++i)
        readRecords(sheetOffsets[i], &c.sheets[i]);
    return c;
}

QString XlsContent::formatOf(const XlsSheet &sheet, std::pair<int, int> cell) const
{
    const auto xf = sheet.xf.find(cell);
    // A cell without an XF, or with an XF index past those read, has no format and gives an empty
    // string.
    if (xf == sheet.xf.end() || xf->second < 0 || size_t(xf->second) >= xfFormats.size())
        return {};
    const int format = xfFormats[size_t(xf->second)];
    // Index 0 gives "General", and an index the workbook defines gives its text. Any other index
    // comes back as its number, so a built-in date format reads as its digits.
    return format == 0 ? QStringLiteral("General") : formats.count(format) ? formats.at(format) : QString::number(format);
}

} // namespace tabulon::test
