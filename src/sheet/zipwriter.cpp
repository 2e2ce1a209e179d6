/*
 * Builds a ZIP archive in out_. add() writes each entry's local header and data at once and keeps
 * its metadata in written_. finish() then appends the central directory from written_ and the end
 * record, hands the bytes out and leaves the writer empty. Every entry carries the one DOS time
 * and date computed in the constructor, and no ZIP64 fields or data descriptors are written.
 */
#include "zipwriter.h"

#include <zlib.h>

namespace tabulon::sheet {

namespace {

// Low byte first, as every ZIP field is stored.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Negative window bits give raw deflate, with no zlib header or trailer, as a ZIP entry's data
// must be.
QByteArray deflateRaw(QByteArrayView data)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    // deflateBound is taken for the settings just given, so the single Z_FINISH call fits; the
    // buffer is trimmed to total_out afterwards.
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH); // the bound holds the whole stream: one call finishes it
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

// The DOS date packs years since 1980 into bits 9-15, the month into 5-8 and the day into 0-4; the
// time packs hours into 11-15, minutes into 5-10 and halved seconds into 0-4. For 14:37:09 the
// time is (14<<11)|(37<<5)|4 = 29860; odd seconds round down.
ZipWriter::ZipWriter(const QDateTime &stamp)
{
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    if (d.year() >= 1980) {
        dosDate_ = quint16((d.year() - 1980) << 9 | d.month() << 5 | d.day());
        dosTime_ = quint16(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
    } else {
        dosDate_ = quint16(1 << 5 | 1); // 1980-01-01, the earliest a ZIP can say
    }
}

// CRC and size are of the uncompressed data; the local offset is where this entry's header starts
// in out_, which the central directory needs later.
void ZipWriter::add(const QString &name, QByteArrayView data, Method method)
{
    Written w;
    w.name = name.toUtf8();
    w.crc = quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(data.data()), uInt(data.size())));
    w.size = quint32(data.size());
    w.localOffset = quint32(out_.size());
    QByteArray packed;
    if (method == Method::Deflated) {
        packed = deflateRaw(data);
        w.method = Z_DEFLATED;
    } else {
        packed = data.toByteArray();
        w.method = 0;
    }
    w.compressedSize = quint32(packed.size());

    // The sizes and CRC are known before the header is written, so they go into it directly, flag
    // bit 3 stays clear and no data descriptor follows the data.
    put32(out_, 0x04034b50);
    put16(out_, 20);     // version needed: 2.0
    put16(out_, 0x800);  // names in UTF-8
    put16(out_, w.method);
    put16(out_, dosTime_);
    put16(out_, dosDate_);
    put32(out_, w.crc);
    put32(out_, w.compressedSize);
    put32(out_, w.size);
    put16(out_, quint16(w.name.size()));
    // Extra field length 0: the name follows at once, then the data.
    put16(out_, 0);
    out_ += w.name;
    out_ += packed;
    written_.push_back(std::move(w));
}

QByteArray ZipWriter::finish()
{
    // The central directory starts right after the last entry's data.
    const quint32 directoryOffset = quint32(out_.size());
    for (const Written &w : written_) {
        put32(out_, 0x02014b50);
        put16(out_, 20);     // made by: MS-DOS attributes, version 2.0
        // Version needed to extract, as in the local header.
        put16(out_, 20);
        // Same flags as the local header: only bit 11, names in UTF-8.
        put16(out_, 0x800);
        put16(out_, w.method);
        put16(out_, dosTime_);
        put16(out_, dosDate_);
        put32(out_, w.crc);
        put32(out_, w.compressedSize);
        put32(out_, w.size);
        put16(out_, quint16(w.name.size()));
        put16(out_, 0); // extra
        put16(out_, 0); // comment
        put16(out_, 0); // disk
        put16(out_, 0); // internal attributes
        put32(out_, 0); // external attributes
        put32(out_, w.localOffset);
        out_ += w.name;
    }
    // End record: both disk numbers 0, the entry count on this disk and in total, the directory's
    // size and offset, then a comment length of 0.
    const quint32 directorySize = quint32(out_.size()) - directoryOffset;
    put32(out_, 0x06054b50);
    put16(out_, 0);
    put16(out_, 0);
    put16(out_, quint16(written_.size()));
    put16(out_, quint16(written_.size()));
    put32(out_, directorySize);
    put32(out_, directoryOffset);
    put16(out_, 0);
    // Both buffers are emptied, so the same writer can build a fresh archive after finish(); the
    // DOS time and date stay.
    written_.clear();
    return std::exchange(out_, QByteArray());
}

} // namespace tabulon::sheet
