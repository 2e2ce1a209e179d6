// Text order: the string pool compares some texts by their bytes; that must agree with
// Russian collation.
#include "memtable/collation.h"
#include "memtable/cp1251.h"
#include "memtable/stringpool.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace memtable {
namespace {

// Encodes into the Windows-1251 bytes that the pool stores and looks up. The texts used here all
// encode fully, so encode's return value, the position where it stopped, is ignored.
QByteArray bytes(const QString &s)
{
    QByteArray b;
    cp1251::encode(s, b);
    return b;
}

TEST(Collation, ByteOrderShortcutAgreesWithCollation)
{
    QRandomGenerator rng(2027);
    StringPool pool;
    std::vector<QString> texts;
    // Builds a 38-character braced GUID with dashes at positions 8, 13, 18 and 23 and upper-case
    // hex. The generator has a fixed seed, so every run builds the same texts.
    auto guidText = [&]() -> QString {
        QString g = QStringLiteral("{");
        const char *hex = "0123456789ABCDEF";
        for (int i = 0; i < 36; ++i)
            g += (i == 8 || i == 13 || i == 18 || i == 23) ? QChar(u'-') : QChar(QLatin1Char(hex[rng.bounded(16)]));
        return g + u'}';
    };
    // 300 rounds give 600 texts: GUIDs interleaved with codes of 1 to 8 characters. The codes mix
    // digits and capitals with space, dash, dot and slash.
    for (int i = 0; i < 300; ++i) {
        texts.push_back(guidText());
        QString code;
        for (int k = 0, n = 1 + rng.bounded(8); k < n; ++k)
            code += QChar(QLatin1Char("0123456789ABCXYZ -./"[rng.bounded(20)]));
        texts.push_back(code);
    }
    texts.push_back(guidText().toLower()); // lower case hex takes the collation path
    // A Cyrillic letter, so a byte above 127 is compared as well.
    texts.push_back(QStringLiteral("А-1185"));
    for (const QString &t : texts)
        pool.intern(bytes(t));
    // Each text is compared with every seventh text: 602 × 86 comparisons instead of 602².
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = 0; j < texts.size(); j += 7) {
            const int expected = Collation::compare(texts[i], texts[j]);
            const int got = pool.compare(pool.find(bytes(texts[i])), pool.find(bytes(texts[j])));
            // Collation may call different texts equal, as with "abc" and "ABC" below. The pool
            // must still give 0 only for identical texts.
            if (expected != 0)
                ASSERT_EQ(got, expected) << qPrintable(texts[i]) << " vs " << qPrintable(texts[j]);
            else
                ASSERT_EQ(got == 0, texts[i] == texts[j]);
        }
}

// The word-at-a-time comparison agrees with comparing byte by byte, a difference at any place of
// texts of any length included.
TEST(Collation, SameBytesAgreesWithAByteComparison)
{
    // Lengths 0 to 70, so a word-at-a-time loop meets whole words and every leftover tail length.
    for (int n = 0; n <= 70; ++n) {
        QByteArray a(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            a[i] = char('A' + (i * 7) % 26);
        EXPECT_TRUE(sameBytes(a, QByteArray(a))) << n;
        // Same prefix, one byte longer: only the length differs.
        EXPECT_FALSE(sameBytes(a, QByteArray(a + 'x'))) << n;
        for (int at = 0; at < n; ++at) {
            QByteArray b = a;
            // XOR 0x20 changes one letter's case, so exactly one byte differs, at each position in
            // turn.
            b[at] = char(b[at] ^ 0x20);
            ASSERT_FALSE(sameBytes(a, b)) << "length " << n << ", byte " << at;
        }
    }
}

TEST(Collation, PoolKeepsEveryByteAndDistinctTextsApart)
{
    StringPool pool;
    QByteArray all;
    // Bytes 1 to 255 without '|' and '\n', the two characters the fields tests show text fields
    // refusing: 253 bytes.
    for (int b = 1; b < 256; ++b)
        if (b != '|' && b != '\n')
            all.append(char(b));
    const auto id = pool.intern(all);
    EXPECT_EQ(pool.bytes(id), QByteArrayView(all));
    // Interning the same bytes again returns the existing id, not a second entry.
    EXPECT_EQ(pool.intern(all), id);
    QByteArray back;
    // Decoding through pool.string and encoding back must cover every character (-1) and give the
    // original bytes.
    EXPECT_EQ(cp1251::encode(pool.string(id), back), -1);
    EXPECT_EQ(back, all) << "every byte reads back and writes out unchanged";
    // Texts that collate alike still differ.
    const auto a = pool.intern(bytes(QStringLiteral("abc")));
    const auto b = pool.intern(bytes(QStringLiteral("ABC")));
    // Distinct texts must order consistently both ways round: compare(a, b) is the negation of
    // compare(b, a).
    EXPECT_NE(pool.compare(a, b), 0);
    EXPECT_EQ(pool.compare(a, b), -pool.compare(b, a));
}

} // namespace
} // namespace memtable
