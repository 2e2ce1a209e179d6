#include "filestamp.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace tabulon {

namespace {
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kPrime2 = 0xC2B2AE3D27D4EB4Full;

quint64 rotl(quint64 x, int r) { return (x << r) | (x >> (64 - r)); }
} // namespace

void ContentHash::mix(quint64 word)
{
    state_ ^= rotl(word * kPrime2, 31) * kPrime1;
    state_ = rotl(state_, 27) * kPrime1 + 0x85EBCA77C2B2AE63ull;
}

void ContentHash::add(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    length_ += quint64(n);
    if (tailSize_ > 0) {
        while (tailSize_ < 8 && n > 0) {
            tail_[tailSize_++] = *p++;
            --n;
        }
        if (tailSize_ < 8)
            return;
        quint64 w;
        std::memcpy(&w, tail_, 8);
        mix(w);
        tailSize_ = 0;
    }
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    std::memcpy(tail_, p, size_t(n));
    tailSize_ = int(n);
}

quint64 ContentHash::result() const
{
    quint64 h = state_;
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
