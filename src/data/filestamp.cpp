/*
 * Fingerprints files. ContentHash folds a byte stream into one 64-bit value, block by block.
 * FileStamp pairs that value with the file's existence, size and UTC modification time, either
 * hashing the file itself or taking a hash the caller made.
 */
#include "filestamp.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <algorithm>
#include <cstring>

namespace tabulon {

namespace {
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;
} // namespace

void ContentHash::block(const char *p) { state_ = quint64(qHashBits(p, kBlock, size_t(state_))); }

void ContentHash::add(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    length_ += quint64(n);
    if (tailSize_ > 0) {
        // A partly filled tail is topped up first, so blocks always cover the same byte ranges.
        // Example: adding 3000 then 2000 bytes takes 1096 to complete one 4096-byte block and
        // leaves 904 in the tail, the same as adding 5000 at once.
        const qsizetype take = std::min<qsizetype>(n, kBlock - tailSize_);
        std::memcpy(tail_ + tailSize_, p, size_t(take));
        tailSize_ += int(take);
        p += take;
        n -= take;
        if (tailSize_ < kBlock)
            return;
        block(tail_);
        tailSize_ = 0;
    }
    for (; n >= kBlock; p += kBlock, n -= kBlock)
        block(p);
    std::memcpy(tail_, p, size_t(n));
    tailSize_ = int(n);
}

quint64 ContentHash::result() const
{
    // The tail is hashed without being consumed, so result can be read at any time.
    quint64 h = quint64(qHashBits(tail_, size_t(tailSize_), size_t(state_)));
    h ^= length_ * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

FileStamp FileStamp::withHash(const QString &path, quint64 hash)
{
    FileStamp s;
    const QFileInfo info(path);
    s.exists = info.exists() || info.isSymLink();
    if (s.exists) {
        s.size = info.size();
        s.modified = info.lastModified().toUTC();
        s.hash = hash;
    }
    return s;
}

FileStamp FileStamp::of(const QString &path)
{
    QFile f(path);
    ContentHash hash;
    if (QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly)) {
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 n; (n = f.read(chunk.data(), chunk.size())) > 0;)
            hash.add(QByteArrayView(chunk.constData(), n));
    }
    return withHash(path, hash.result());
}

} // namespace tabulon
