#include "cp1251.h"

#include <array>
#include <vector>

namespace memtable::cp1251 {
namespace {

// The upper half of the code page. Written out rather than asked of Qt: Qt converts named code
// pages only through ICU, which its Windows build lacks.
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    // 0x98 is undefined: it keeps its C1 control character, so that whatever a file holds reads
    // back and writes out unchanged.
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    // 0xC0..0xFF: А..я in order.
};

struct Tables {
    std::array<char16_t, 256> toUni{};
    std::vector<qint16> fromUni = std::vector<qint16>(65536, -1);

    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = b < 0x80 ? char16_t(b) : b < 0xC0 ? kUpperHalf[b - 0x80] : char16_t(0x0410 + b - 0xC0);
            toUni[size_t(b)] = ch;
            fromUni[ch] = qint16(b);
        }
    }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

} // namespace

char16_t toUnicode(unsigned char byte) { return tables().toUni[byte]; }

int fromUnicode(char16_t ch) { return tables().fromUni[ch]; }

QString decode(QByteArrayView bytes)
{
    const auto &t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = t.toUni[src[i]];
    return out;
}

qsizetype encode(QStringView text, QByteArray &out)
{
    const auto &t = tables();
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dst = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = t.fromUni[text.at(i).unicode()];
        if (b < 0) {
            out.resize(start + i);
            return i;
        }
        dst[i] = char(b);
    }
    return -1;
}

} // namespace memtable::cp1251
