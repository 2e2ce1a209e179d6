/*
 * Parses a ZIP archive held in memory. open() finds the end-of-central-directory record by
 * scanning back from the tail, refuses ZIP64 markers, then walks the central directory into
 * entries_, checking each record against the end record's position. read() looks an entry up
 * through find(), then checks encryption, method, local header and the inflation budget before
 * copying or inflating the data and comparing its CRC-32. inflated_ grows with every successful
 * read and open() does not reset it, so limits_ bounds the total of all reads since construction.
 * Each failure goes through fail(), which leaves the message in error_.
 */
#include "zipreader.h"

#include <zlib.h>

#include <cstring>

namespace tabulon::sheet {

namespace {

// Little-endian signatures of the local file header, the central directory header, the
// end-of-central-directory record and the ZIP64 end locator; kEndRecordSize is the end record's
// fixed part, without its comment.
constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kZip64Locator = 0x07064b50;
constexpr qsizetype kEndRecordSize = 22;

// The cast to unsigned char keeps bytes above 0x7F from sign-extending before they are combined,
// low byte first.
quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint16(b[0] | b[1] << 8);
}

// Each byte is widened to quint32 before its shift, so the top byte never shifts into a signed
// int.
quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

// Whole mebibytes, rounded down: 1572864 bytes gives "1".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20);
}

} // namespace

// Only the first four bytes are compared with the local header signature; nothing else of the data
// is read.
bool ZipReader::looksLikeZip(QByteArrayView bytes)
{
    return bytes.size() >= 4 && u32(bytes.data()) == kLocalHeader;
}

// Returns false so that a failing check can end with return fail(...).
bool ZipReader::fail(const QString &message)
{
    error_ = message;
    return false;
}

// On a failure inside the directory loop, entries_ keeps the records read before the bad one.
bool ZipReader::open(QByteArray archive)
{
    archive_ = std::move(archive);
    entries_.clear();
    error_.clear();
    const char *data = archive_.constData();
    const qsizetype size = archive_.size();
    const QString broken = QStringLiteral("файл повреждён (это не архив ZIP или архив не дописан)");

    // The end record sits in the last 22 bytes, followed by a comment of at most 64 KiB.
    qsizetype end = -1;
    // Scans backwards from the last place the end record can start, at most 0xFFFF bytes further,
    // the largest comment length. For a size below 22 the start is negative and the loop does not
    // run. The first match from the tail whose declared comment fits in the archive wins: with
    // size 100 and no comment, at=78 is tried first.
    for (qsizetype at = size - kEndRecordSize; at >= 0 && at >= size - kEndRecordSize - 0xFFFF; --at) {
        if (u32(data + at) == kEndOfDirectory && at + kEndRecordSize + u16(data + at + 20) <= size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return fail(broken);
    // The ZIP64 locator is 20 bytes long and sits directly before the end record, so its signature
    // is looked for there.
    if (end >= 20 && u32(data + end - 20) == kZip64Locator)
        return fail(QStringLiteral("архив в формате ZIP64 (больше 4 ГБ или 65535 файлов) не поддерживается"));
    // Offsets 10, 12 and 16 of the end record hold the total entry count, the directory's size and
    // its offset; 0xFFFF or 0xFFFFFFFF there mean the real values are in ZIP64 fields.
    const quint16 count = u16(data + end + 10);
    const quint32 directorySize = u32(data + end + 12);
    const quint32 directoryOffset = u32(data + end + 16);
    if (count == 0xFFFF || directoryOffset == 0xFFFFFFFF)
        return fail(QStringLiteral("архив в формате ZIP64 (больше 4 ГБ или 65535 файлов) не поддерживается"));
    // qint64 keeps offset plus size from wrapping at 32 bits; the directory must end at or before
    // the end record.
    if (qint64(directoryOffset) + directorySize > end)
        return fail(broken);

    qsizetype at = directoryOffset;
    entries_.reserve(count);
    for (int i = 0; i < count; ++i) {
        // 46 is the fixed size of a central directory header; every record is bounded by end, not
        // by the archive size, so none can reach into the end record.
        if (at + 46 > end || u32(data + at) != kCentralHeader)
            return fail(broken);
        Entry e;
        e.flags = u16(data + at + 8);
        e.method = u16(data + at + 10);
        e.crc = u32(data + at + 16);
        e.compressedSize = u32(data + at + 20);
        e.size = u32(data + at + 24);
        const quint16 nameLength = u16(data + at + 28);
        const quint16 extraLength = u16(data + at + 30);
        const quint16 commentLength = u16(data + at + 32);
        e.localOffset = u32(data + at + 42);
        // The name must fit before end as well; the extra and comment lengths are only skipped, so
        // a wrong one shows up in the next record's bound or signature check.
        if (at + 46 + nameLength > end)
            return fail(broken);
        const QByteArrayView name(data + at + 46, nameLength);
        // Bit 11: the name is UTF-8; otherwise code page 437, which for the names of a workbook's
        // parts (ASCII) is the same.
        e.name = (e.flags & 0x800) ? QString::fromUtf8(name) : QString::fromLatin1(name);
        // A value of 0xFFFFFFFF means the real one is in a ZIP64 extra field, which is not read.
        if (e.size == 0xFFFFFFFF || e.compressedSize == 0xFFFFFFFF || e.localOffset == 0xFFFFFFFF)
            return fail(QStringLiteral("архив в формате ZIP64 (больше 4 ГБ или 65535 файлов) не поддерживается"));
        entries_.push_back(std::move(e));
        // The next record follows the fixed part, the name, the extra field and the comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

// An exact match returns at once; otherwise the first name equal ignoring case is kept. With
// "Xl/a.xml" and "xl/a.xml" both present, "xl/a.xml" returns the second; with only "XL/A.XML", it
// returns that one.
const ZipReader::Entry *ZipReader::find(const QString &name) const
{
    const Entry *caseless = nullptr;
    for (const Entry &e : entries_) {
        if (e.name == name)
            return &e;
        if (!caseless && e.name.compare(name, Qt::CaseInsensitive) == 0)
            caseless = &e;
    }
    return caseless;
}

// An unknown name sets the error and returns nothing; the Entry overload does all the checking.
std::optional<QByteArray> ZipReader::read(const QString &name)
{
    const Entry *e = find(name);
    if (!e) {
        fail(QStringLiteral("в архиве нет части «%1»").arg(name));
        return std::nullopt;
    }
    return read(*e);
}

// Checks run in order: encryption, method, local header, the data's bounds, the remaining budget,
// the ratio, then the data and its CRC. Any failure returns nothing with error_ set and inflated_
// unchanged.
std::optional<QByteArray> ZipReader::read(const Entry &e)
{
    const char *data = archive_.constData();
    const qsizetype size = archive_.size();
    const QString broken = QStringLiteral("часть «%1» архива повреждена").arg(e.name);
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (e.flags & 0x1) {
        fail(QStringLiteral("файл зашифрован паролем"));
        return std::nullopt;
    }
    // Only stored (0) and deflate are accepted.
    if (e.method != 0 && e.method != Z_DEFLATED) {
        fail(QStringLiteral("часть «%1» сжата неизвестным способом (%2)").arg(e.name).arg(e.method));
        return std::nullopt;
    }
    // The local header's fixed part is 30 bytes; its own name and extra lengths at offsets 26 and
    // 28 can differ from the central directory's, so the data start is computed from them.
    if (qint64(e.localOffset) + 30 > size || u32(data + e.localOffset) != kLocalHeader) {
        fail(broken);
        return std::nullopt;
    }
    const qint64 start = qint64(e.localOffset) + 30 + u16(data + e.localOffset + 26) + u16(data + e.localOffset + 28);
    if (start + e.compressedSize > size) {
        fail(broken);
        return std::nullopt;
    }
    // The sizes of the central directory are believed only as far as the budget allows: a bomb
    // lies about them, and inflating stops where the budget or the declared size ends.
    const qint64 budget = limits_.maxInflatedBytes - inflated_;
    // budget is what is left of maxInflatedBytes after earlier reads: with a 100 MB limit and 60
    // MB already read, an entry declaring 50 MB is refused.
    if (qint64(e.size) > budget) {
        fail(QStringLiteral("архив распаковывается больше чем в %1 МБ — это не похоже на таблицу")
                 .arg(megabytes(limits_.maxInflatedBytes)));
        return std::nullopt;
    }
    // Only entries above ratioCheckedAbove are ratio-checked, so small, highly compressible parts
    // pass. With maxRatio 100, an entry of 1 MB compressed that declares 200 MB is refused and the
    // message says 200; std::max keeps the division off zero when compressedSize is 0.
    if (qint64(e.size) > limits_.ratioCheckedAbove && qint64(e.size) > qint64(e.compressedSize) * limits_.maxRatio) {
        fail(QStringLiteral("часть «%1» сжата в %2 раз — это не похоже на таблицу")
                 .arg(e.name)
                 .arg(qint64(e.size) / std::max<qint64>(1, e.compressedSize)));
        return std::nullopt;
    }
    QByteArray out;
    if (e.method == 0) {
        // A stored entry must declare equal sizes, so the bytes copied are the figure already
        // checked against the budget.
        if (e.compressedSize != e.size) {
            fail(broken);
            return std::nullopt;
        }
        out = archive_.mid(start, e.size);
    } else {
        // The output buffer has exactly the declared size, so inflate cannot write past what the
        // budget allowed.
        out.resize(e.size);
        z_stream z{};
        // Negative window bits select raw deflate, without the zlib header and trailer, which is
        // what ZIP entries carry.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
            fail(QStringLiteral("не удалось начать распаковку"));
            return std::nullopt;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + start));
        z.avail_in = e.compressedSize;
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = e.size;
        // One call with Z_FINISH. Z_BUF_ERROR with the buffer full and input left means the stream
        // may go on past the declared size.
        int rc = inflate(&z, Z_FINISH);
        // More output than the directory declared: the stream did not end where it said.
        if (rc == Z_BUF_ERROR && z.avail_out == 0 && z.avail_in > 0) {
            // A one-byte probe tells trailing unused input apart from a stream that still produces
            // output: it passes only when the stream ends without writing the byte.
            unsigned char probe;
            z.next_out = &probe;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
            if (rc != Z_STREAM_END || z.avail_out == 0) {
                inflateEnd(&z);
                fail(QStringLiteral("часть «%1» распаковывается больше заявленного размера").arg(e.name));
                return std::nullopt;
            }
        }
        // total_out holds the first call's output; in the case that passes, the probe added
        // nothing.
        const uLong produced = z.total_out;
        inflateEnd(&z);
        // A stream that ends early leaves produced short; one that does not end within its input
        // leaves rc other than Z_STREAM_END.
        if (rc != Z_STREAM_END || produced != e.size) {
            fail(broken);
            return std::nullopt;
        }
    }
    // crc32(0, nullptr, 0) gives the initial value; the CRC-32 of the returned bytes must equal
    // the directory's.
    if (crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData()), uInt(out.size())) != e.crc) {
        fail(broken);
        return std::nullopt;
    }
    // Only successful reads count against the budget, by the bytes actually returned.
    inflated_ += out.size();
    return out;
}

} // namespace tabulon::sheet
