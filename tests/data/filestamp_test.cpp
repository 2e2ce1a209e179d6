// The content hash behind a file's stamp: the same bytes give the same hash however they arrive,
// and a file changed by a byte gives another.
#include "data/filestamp.h"

#include <gtest/gtest.h>

namespace tabulon::test {
namespace {

quint64 hashInPieces(const QByteArray &bytes, qsizetype piece)
{
    ContentHash h;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        h.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    return h.result();
}

QByteArray sample(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) % 251);
    return b;
}

TEST(ContentHash, DoesNotDependOnHowTheBytesArrive)
{
    // Lengths around the 32-byte stripes and the 8-byte words inside them.
    for (qsizetype n : {0, 1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 1000}) {
        const QByteArray bytes = sample(n);
        const quint64 whole = hashInPieces(bytes, std::max<qsizetype>(n, 1));
        for (qsizetype piece : {1, 3, 8, 13, 31, 32, 33, 500})
            EXPECT_EQ(hashInPieces(bytes, piece), whole) << "length " << n << ", pieces of " << piece;
    }
}

TEST(ContentHash, AChangedByteOrLengthChangesIt)
{
    const QByteArray base = sample(200);
    const quint64 h = hashInPieces(base, 200);
    for (qsizetype at : {0, 31, 32, 100, 199}) {
        QByteArray changed = base;
        changed[at] = char(changed[at] ^ 1);
        EXPECT_NE(hashInPieces(changed, 200), h) << "byte " << at;
    }
    EXPECT_NE(hashInPieces(base + '\0', 201), h) << "a zero byte appended";
    EXPECT_NE(hashInPieces(base.chopped(1), 199), h) << "the last byte gone";
    EXPECT_NE(hashInPieces(QByteArray(32, '\0'), 32), hashInPieces(QByteArray(64, '\0'), 64));
}

} // namespace
} // namespace tabulon::test
