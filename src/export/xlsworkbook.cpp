#include "xlsworkbook.h"

#include "data/safefilewriter.h"

#include <QtEndian>
#include <cstring>

namespace tabulon {

namespace {

// Little-endian record building.
class Bytes
{
public:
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
        if (longCount)
            u16(quint16(s.size()));
        else
            u8(quint8(s.size()));
        u8(1);
        for (QChar c : s)
            u16(c.unicode());
    }
};

void record(QByteArray &out, quint16 id, const QByteArray &body)
{
    Bytes r;
    r.u16(id);
    r.u16(quint16(body.size()));
    out += r.data;
    out += body;
}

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

QByteArray font(bool bold)
{
    Bytes b;
    b.u16(200);    // 10 points, in twips
    b.u16(0);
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

constexpr quint16 kCellXf = 15;
constexpr quint16 kBoldXf = 16;
constexpr quint16 kDateXf = 17;
constexpr quint16 kDateFormat = 164; // the first number format of a workbook's own

QString sheetName(QString name, int index)
{
    // Names are at most 31 characters and cannot hold : \ / ? * [ ]
    for (QChar c : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(c, u'_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Лист%1").arg(index + 1) : name;
}

} // namespace

XlsWorkbook::Sheet &XlsWorkbook::current()
{
    if (sheets_.empty())
        addSheet(QString());
    return sheets_.back();
}

void XlsWorkbook::addSheet(const QString &name)
{
    Sheet s;
    s.name = sheetName(name, int(sheets_.size()));
    sheets_.push_back(std::move(s));
}

void XlsWorkbook::setColumnWidth(int column, int characters)
{
    if (column >= 0 && column < kMaxColumns)
        current().widths[column] = std::clamp(characters, 1, 255);
}

void XlsWorkbook::setText(int row, int column, const QString &text, bool bold)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    Sheet &s = current();
    s.cells[{row, column}] = Cell{text.left(kMaxText), bold};
    s.rows = std::max(s.rows, row + 1);
    s.columns = std::max(s.columns, column + 1);
}

void XlsWorkbook::setNumber(int row, int column, double value, bool bold)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return;
    Sheet &s = current();
    s.cells[{row, column}] = Cell{value, bold};
    s.rows = std::max(s.rows, row + 1);
    s.columns = std::max(s.columns, column + 1);
}

double XlsWorkbook::dateSerial(const QDate &date) { return double(QDate(1899, 12, 30).daysTo(date)); }

void XlsWorkbook::setDate(int row, int column, const QDate &date)
{
    setNumber(row, column, dateSerial(date));
    if (auto it = current().cells.find({row, column}); it != current().cells.end())
        it->second.date = true;
}

void XlsWorkbook::merge(int firstRow, int lastRow, int firstColumn, int lastColumn)
{
    if (firstRow < 0 || lastRow >= kMaxRows || firstColumn < 0 || lastColumn >= kMaxColumns
        || (firstRow == lastRow && firstColumn == lastColumn) || firstRow > lastRow || firstColumn > lastColumn)
        return;
    current().merges.push_back(Range{firstRow, lastRow, firstColumn, lastColumn});
}

QByteArray XlsWorkbook::sheetStream(const Sheet &s) const
{
    QByteArray out;
    record(out, 0x0809, bof(0x0010));
    {
        Bytes d;
        d.u32(0);
        d.u32(quint32(s.rows));
        d.u16(0);
        d.u16(quint16(s.columns));
        d.u16(0);
        record(out, 0x0200, d.data); // DIMENSIONS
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
    for (const auto &[column, width] : s.widths) {
        Bytes c;
        c.u16(quint16(column));
        c.u16(quint16(column));
        c.u16(quint16(width * 256 + 128));
        c.u16(kCellXf);
        c.u16(0);
        c.u16(0);
        record(out, 0x007D, c.data); // COLINFO
    }
    for (const auto &[at, cell] : s.cells) {
        Bytes c;
        c.u16(quint16(at.first));
        c.u16(quint16(at.second));
        c.u16(cell.date ? kDateXf : cell.bold ? kBoldXf : kCellXf);
        if (const QString *text = std::get_if<QString>(&cell.value)) {
            c.text(*text, true);
            record(out, 0x0204, c.data); // LABEL
        } else {
            c.f64(std::get<double>(cell.value));
            record(out, 0x0203, c.data); // NUMBER
        }
    }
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
    record(out, 0x000A, {}); // EOF
    return out;
}

QByteArray XlsWorkbook::workbookStream() const
{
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
    {
        Bytes f;
        f.u16(kDateFormat);
        f.text(QStringLiteral("dd.mm.yyyy"), true); // a 16-bit length here
        record(globals, 0x041E, f.data); // FORMAT
    }
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));
    record(globals, 0x00E0, xf(5, false));
    record(globals, 0x00E0, xf(0, false, kDateFormat));
    {
        Bytes st;
        st.u16(0x8000);
        st.u8(0);
        st.u8(0xFF);
        record(globals, 0x0293, st.data); // STYLE: Normal
    }
    std::vector<qsizetype> offsetAt;
    for (const Sheet &s : sheets) {
        Bytes b;
        b.u32(0); // stream position of the sheet, filled in below
        b.u16(0);
        b.text(s.name, false);
        offsetAt.push_back(globals.size() + 4);
        record(globals, 0x0085, b.data); // BOUNDSHEET
    }
    record(globals, 0x000A, {});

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
    constexpr quint32 kSector = 512;
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
    constexpr quint32 kPerSector = kSector / 4;
    const quint32 streamSectors = quint32((stream.size() + kSector - 1) / kSector);
    // Sectors: FAT sectors, DIFAT sectors (past 109 FAT sectors), the stream, the directory.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = fatSectors + difatSectors + streamSectors + 1;
        const quint32 neededFat = (total + kPerSector - 1) / kPerSector;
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

    std::vector<quint32> fat(size_t(fatSectors) * kPerSector, kFree);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = kFat;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifat;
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
    h.u32(4096);
    h.u32(kEnd); // no small-sector table
    h.u32(0);
    h.u32(difatSectors ? firstDifat : kEnd);
    h.u32(difatSectors);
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
    out.append(QByteArray(qsizetype(streamSectors) * kSector - stream.size(), '\0'));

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
    out += entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    out += entry(streamName, 2, 0xFFFFFFFF, firstStream, quint32(stream.size()));
    out += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    out += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    return out;
}

} // namespace tabulon
