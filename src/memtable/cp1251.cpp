#include "cp1251.h"

#include <QStringDecoder>
#include <array>
#include <vector>

namespace memtable::cp1251 {
namespace {

struct Tables {
    std::array<char16_t, 256> toUni{};
    std::vector<qint16> fromUni = std::vector<qint16>(65536, -1);

    Tables()
    {
        QStringDecoder decoder("windows-1251", QStringDecoder::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QString s = decoder.decode(QByteArrayView(&byte, 1));
            char16_t ch = s.size() == 1 ? s.at(0).unicode() : u'\uFFFD';
            if (decoder.hasError() || ch == u'\uFFFD') {
                // A byte the code page leaves undefined (0x98) keeps its C1 control character so
                // that whatever a file holds reads back and writes out unchanged.
                ch = char16_t(b);
                decoder.resetState();
            }
            toUni[b] = ch;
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
