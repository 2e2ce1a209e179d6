/*
 * Turns a text file's bytes, fed in chunks, into Windows-1251 bytes with line-feed line ends. The
 * first kSniffBytes bytes are held until detect picks an encoding from a byte order mark, a
 * zero-byte pattern or valid UTF-8. convert decodes to UTF-16 and back into the code page, and
 * each character without a byte becomes a marker byte whose code point is queued. lineEnds settles
 * CR, LF or CR LF from the first line end and records each marker's line in unencodable_. A
 * returned view points into the input or the decoder's buffers and holds only until the next call.
 */
#include "filetextdecoder.h"

#include "memtable/cp1251.h"

#include <algorithm>

namespace tabulon {

namespace {

constexpr char kMarker = char(0x98);

// Whether head is UTF-8 holding at least one character beyond ASCII. Windows-1251 text in
// Russian is practically never valid UTF-8: its letters follow each other, and a letter byte is
// never a continuation byte.
bool looksLikeUtf8(QByteArrayView head, bool atEnd)
{
    const auto *p = reinterpret_cast<const unsigned char *>(head.data());
    const qsizetype n = head.size();
    int multiByte = 0;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above never begin a valid sequence, and neither does
        // a bare continuation byte.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // A sequence cut off by the end of the sniffed bytes proves nothing by itself. With more
        // bytes to come, it passes if a whole sequence came before it; at the end of the file it
        // fails.
        if (i + extra >= n)
            return !atEnd && multiByte > 0; // cut at the end of what was looked at
        for (int k = 1; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        ++multiByte;
        i += extra + 1;
    }
    // Pure ASCII gives false, and the encoding then stays as it was.
    return multiByte > 0;
}

} // namespace

QString FileTextDecoder::describe(Encoding e)
{
    switch (e) {
    case Encoding::Utf8:
    case Encoding::Utf8WithBom:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16 (LE)");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16 (BE)");
    case Encoding::Windows1251:
        break;
    }
    return {};
}

void FileTextDecoder::detect(QByteArrayView head, bool atEnd)
{
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        if (head.size() < qsizetype(bom.size()))
            return false;
        return std::equal(bom.begin(), bom.end(), reinterpret_cast<const unsigned char *>(head.data()));
    };
    qsizetype skip = 0;
    if (starts({0xEF, 0xBB, 0xBF})) {
        encoding_ = Encoding::Utf8WithBom;
        skip = 3;
    } else if (starts({0xFF, 0xFE})) {
        encoding_ = Encoding::Utf16LE;
        skip = 2;
    } else if (starts({0xFE, 0xFF})) {
        encoding_ = Encoding::Utf16BE;
        skip = 2;
    } else if (head.size() >= 2 && head[0] != 0 && head[1] == 0) {
        // Text never holds a zero byte; the names of a header are Latin letters.
        encoding_ = Encoding::Utf16LE;
    } else if (head.size() >= 2 && head[0] == 0 && head[1] != 0) {
        encoding_ = Encoding::Utf16BE;
    } else if (looksLikeUtf8(head, atEnd)) {
        encoding_ = Encoding::Utf8;
    }
    // A Windows-1251 file needs no decoder; convert passes its bytes straight to lineEnds.
    switch (encoding_) {
    case Encoding::Utf8:
    case Encoding::Utf8WithBom:
        decoder_ = QStringDecoder(QStringConverter::Utf8);
        break;
    case Encoding::Utf16LE:
        decoder_ = QStringDecoder(QStringConverter::Utf16LE);
        break;
    case Encoding::Utf16BE:
        decoder_ = QStringDecoder(QStringConverter::Utf16BE);
        break;
    case Encoding::Windows1251:
        break;
    }
    // The byte order mark is dropped from the held bytes; head was read before this removal.
    held_.remove(0, skip);
    known_ = true;
}

void FileTextDecoder::appendUnicode(QStringView text)
{
    converted_.reserve(converted_.size() + text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (highSurrogate_) {
            const char16_t high = highSurrogate_;
            highSurrogate_ = 0;
            // A high surrogate waits in highSurrogate_, even across calls, so a pair split between
            // chunks still gives one code point and one marker. A high surrogate not followed by a
            // low one is marked alone, and the current character is then handled as usual.
            if (QChar::isLowSurrogate(c)) {
                converted_ += kMarker;
                pendingMarks_.push_back(QChar::surrogateToUcs4(high, c));
                continue;
            }
            converted_ += kMarker;
            pendingMarks_.push_back(high);
        }
        if (c < 0x80) {
            converted_ += char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            highSurrogate_ = c;
            continue;
        }
        const int b = memtable::cp1251::fromUnicode(c);
        // A character that maps onto the marker byte itself is marked too. This way every marker
        // byte in converted_ stands for exactly one queued code point.
        if (b < 0 || b == 0x98) {
            converted_ += kMarker;
            pendingMarks_.push_back(c);
        } else {
            converted_ += char(b);
        }
    }
}

QByteArrayView FileTextDecoder::lineEnds(QByteArrayView bytes, bool atEnd)
{
    const bool transcoded = encoding_ != Encoding::Windows1251;
    // Bytes already in the code page, with no CR pending, are returned unchanged. This holds once
    // the file is known to use line feeds, and also while a chunk holds no line end yet.
    if (!transcoded && !pendingCr_) {
        if (mode_ == LineMode::Lf)
            return bytes;
        if (mode_ == LineMode::Unknown) {
            // Decided by the first line end of the file.
            const auto it = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c == '\n' || c == '\r'; });
            if (it == bytes.end() && !atEnd)
                return bytes;
            // A first line end of LF, or of CR directly followed by LF, makes the file a line-feed
            // one, and its CRs then stay ordinary characters. A lone CR, or one at the end of the
            // chunk, goes to the loop below.
            if (it != bytes.end() && (*it == '\n' || (it + 1 != bytes.end() && it[1] == '\n'))) {
                mode_ = LineMode::Lf;
                return bytes;
            }
        }
    }
    out_.truncate(0);
    out_.reserve(bytes.size() + 1);
    for (char c : bytes) {
        if (pendingCr_) {
            pendingCr_ = false;
            if (mode_ == LineMode::Unknown)
                mode_ = c == '\n' ? LineMode::Lf : LineMode::Cr;
            if (mode_ == LineMode::Cr) {
                out_ += '\n';
                ++line_;
                if (c == '\n')
                    continue; // CR LF is one line end there too
            } else {
                out_ += '\r'; // an ordinary character of a line-feed file
            }
        }
        if (c == '\r' && mode_ != LineMode::Lf) {
            pendingCr_ = true;
            continue;
        }
        if (c == '\n') {
            if (mode_ == LineMode::Unknown)
                mode_ = LineMode::Lf;
            ++line_;
        } else if (c == kMarker && transcoded && marksTaken_ < pendingMarks_.size()) {
            unencodable_.push_back(Unencodable{line_, pendingMarks_[marksTaken_++]});
        }
        out_ += c;
    }
    // The queue is emptied once every mark is taken, so it does not grow over a long file.
    if (marksTaken_ == pendingMarks_.size()) {
        pendingMarks_.clear();
        marksTaken_ = 0;
    }
    // A CR at the very end of the file has no next byte. It ends a line unless the file is already
    // known to use line feeds.
    if (atEnd && pendingCr_) {
        pendingCr_ = false;
        if (mode_ == LineMode::Unknown)
            mode_ = LineMode::Cr;
        out_ += mode_ == LineMode::Cr ? '\n' : '\r';
    }
    return out_;
}

QByteArrayView FileTextDecoder::convert(QByteArrayView in, bool atEnd)
{
    if (encoding_ == Encoding::Windows1251)
        return lineEnds(in, atEnd);
    converted_.truncate(0);
    const QString text = decoder_.decode(in);
    QStringView view(text);
    // Only the first non-empty decoded text is checked for a leading U+FEFF, which is then
    // dropped.
    if (!started_ && !view.isEmpty()) {
        started_ = true;
        if (view.front() == QChar::ByteOrderMark)
            view = view.sliced(1);
    }
    appendUnicode(view);
    // At the end, a high surrogate with no partner is marked like any other character without a
    // byte.
    if (atEnd && highSurrogate_) {
        converted_ += kMarker;
        pendingMarks_.push_back(highSurrogate_);
        highSurrogate_ = 0;
    }
    return lineEnds(converted_, atEnd);
}

QByteArrayView FileTextDecoder::feed(QByteArrayView in)
{
    if (!known_) {
        held_.append(in);
        if (held_.size() < kSniffBytes)
            return {};
        // held_ moves into sniffed_ so that the returned view, which may point into it, stays
        // valid until the next call, which releases it.
        detect(held_, false);
        sniffed_ = std::move(held_);
        held_ = QByteArray();
        return convert(sniffed_, false);
    }
    sniffed_ = QByteArray();
    return convert(in, false);
}

QByteArrayView FileTextDecoder::finish()
{
    if (!known_) {
        // A file shorter than kSniffBytes is detected here, with atEnd telling looksLikeUtf8 that
        // nothing follows.
        detect(held_, true);
        sniffed_ = std::move(held_);
        held_ = QByteArray();
        return convert(sniffed_, true);
    }
    sniffed_ = QByteArray();
    // An empty chunk at the end still settles a pending CR and marks a dangling high surrogate.
    return convert({}, true);
}

} // namespace tabulon
