#pragma once
// Turns the bytes of a text file as they lie on disk into what the readers expect: Windows-1251
// bytes with line feeds. A file written by another editor is read as what it is: UTF-8 (with or
// without a byte-order mark) and UTF-16 of either byte order are recognised and converted, and a
// file whose lines end in a carriage return alone gets line feeds. A character that has no
// Windows-1251 byte stands as the byte 0x98 (which the code page leaves undefined) and is listed
// with its line, so that the reader can refuse that row instead of storing something else.
#include <QByteArray>
#include <QStringDecoder>
#include <vector>

namespace tabulon {

class FileTextDecoder
{
public:
    enum class Encoding { Windows1251, Utf8, Utf8WithBom, Utf16LE, Utf16BE };

    struct Unencodable
    {
        int line;  // 1-based, counted in the converted text
        char32_t character;
    };

    // Converts the next part of the file. The result stays valid until the next call; it may be
    // in, unchanged.
    QByteArrayView feed(QByteArrayView in);
    // Converts what is still held back at the end of the file.
    QByteArrayView finish();

    // Known once the first bytes were fed (or at finish).
    Encoding encoding() const { return encoding_; }
    bool encodingKnown() const { return known_; }
    // Whether the lines ended in a carriage return alone.
    bool carriageReturnLines() const { return mode_ == LineMode::Cr; }
    // The characters that have no Windows-1251 byte, in the order met.
    const std::vector<Unencodable> &unencodable() const { return unencodable_; }
    // A Russian description of the encoding for the load report, empty for Windows-1251.
    static QString describe(Encoding e);

    // How much is looked at before the encoding is decided.
    static constexpr qsizetype kSniffBytes = 64 * 1024;

private:
    enum class LineMode { Unknown, Lf, Cr };

    void detect(QByteArrayView head, bool atEnd);
    QByteArrayView convert(QByteArrayView in, bool atEnd);
    void appendUnicode(QStringView text);
    QByteArrayView lineEnds(QByteArrayView bytes, bool atEnd);

    Encoding encoding_ = Encoding::Windows1251;
    bool known_ = false;
    QByteArray held_;      // bytes kept back until the encoding is known
    QByteArray sniffed_;   // those bytes while they are converted
    bool started_ = false;
    QStringDecoder decoder_;
    QByteArray converted_; // the output of a conversion
    QByteArray out_;       // the output after line ends were fixed
    LineMode mode_ = LineMode::Unknown;
    bool pendingCr_ = false;
    int line_ = 1;
    char16_t highSurrogate_ = 0;
    std::vector<char32_t> pendingMarks_; // converted, not yet placed on a line
    size_t marksTaken_ = 0;
    std::vector<Unencodable> unencodable_;
};

} // namespace tabulon
