#include "filestamp.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace tabulon {

namespace {
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;

quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
} // namespace

void ContentHash::stripe(const unsigned char *p)
{
    for (int i = 0; i < 4; ++i) {
        quint64 w;
        std::memcpy(&w, p + 8 * i, 8);
        lanes_[i] = rotl(lanes_[i] + w * kPrime2, 31) * kPrime1;
    }
}

void ContentHash::add(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    length_ += quint64(n);
    if (tailSize_ > 0) {
        const qsizetype take = std::min<qsizetype>(n, kStripe - tailSize_);
        std::memcpy(tail_ + tailSize_, p, size_t(take));
        tailSize_ += int(take);
        p += take;
        n -= take;
        if (tailSize_ < kStripe)
            return;
        stripe(tail_);
        tailSize_ = 0;
    }
    for (; n >= kStripe; p += kStripe, n -= kStripe)
        stripe(p);
    std::memcpy(tail_, p, size_t(n));
    tailSize_ = int(n);
}

quint64 ContentHash::result() const
{
    quint64 h = rotl(lanes_[0], 1) + rotl(lanes_[1], 7) + rotl(lanes_[2], 12) + rotl(lanes_[3], 18);
    for (quint64 lane : lanes_)
        h = (h ^ (rotl(lane * kPrime2, 31) * kPrime1)) * kPrime1 + 0x85EBCA77C2B2AE63ull;
    for (int i = 0; i < tailSize_; ++i)
        h = rotl(h ^ (tail_[i] * kPrime1), 11) * kPrime2;
    h ^= length_;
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
