// The code page table is written out by hand (Qt's Windows build has no ICU to ask): it must agree
// with ICU's windows-1251 wherever this machine's Qt has it, byte for byte.
#include "memtable/cp1251.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace memtable {
namespace {

TEST(Cp1251, EveryByteAgreesWithIcuAndRoundTrips)
{
    QStringDecoder icu("windows-1251", QStringDecoder::Flag::Stateless);
    if (!icu.isValid())
        GTEST_SKIP() << "this Qt has no windows-1251 codec to compare with";
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString expected = icu.decode(QByteArrayView(&byte, 1));
        const char16_t ours = cp1251::toUnicode(uchar(b));
        if (icu.hasError() || expected == QStringLiteral("\uFFFD")) {
            EXPECT_EQ(ours, char16_t(b)) << "undefined byte " << b << " keeps its control character";
            icu.resetState();
        } else {
            ASSERT_EQ(expected.size(), 1);
            EXPECT_EQ(ours, expected.at(0).unicode()) << "byte " << b;
        }
        EXPECT_EQ(cp1251::fromUnicode(ours), b) << "byte " << b;
    }
}

TEST(Cp1251, TextWithoutAByteStopsAtIt)
{
    QByteArray out("x");
    EXPECT_EQ(cp1251::encode(u"Ёлка №5 — «ок» €", out), -1);
    EXPECT_EQ(cp1251::decode(out.mid(1)), QStringLiteral("Ёлка №5 — «ок» €"));
    QByteArray partial;
    EXPECT_EQ(cp1251::encode(u"ab\u4E2Dc", partial), 2);
    EXPECT_EQ(partial, QByteArray("ab"));
}

} // namespace
} // namespace memtable
