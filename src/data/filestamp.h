#pragma once
// What a file looked like when the program read or wrote it: whether it existed, its size, its
// modification time and a hash of its bytes. Compared before a save, it tells whether someone
// else changed the file meanwhile.
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace tabulon {

// A fast 64-bit hash of a stream of bytes; the result does not depend on how the bytes were cut
// into pieces. Not for security: only to notice a changed file.
class ContentHash
{
public:
    void add(QByteArrayView bytes);
    quint64 result() const;

private:
    // The bytes are taken in blocks of a fixed size, each hashed by Qt's own hash (which uses
    // the processor's AES instructions where it has them) seeded with the blocks before: the
    // result does not depend on how the bytes arrive, and a folder is hashed at memory speed.
    static constexpr int kBlock = 4096;
    void block(const char *p);

    quint64 state_ = 0x9E3779B97F4A7C15ull;
    quint64 length_ = 0;
    char tail_[kBlock] = {};
    int tailSize_ = 0;
};

struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    quint64 hash = 0;

    // The stamp of the file at path now (its bytes are read to hash them).
    static FileStamp of(const QString &path);
    // The size and time of path now, with a hash the caller computed of what it read or wrote.
    static FileStamp withHash(const QString &path, quint64 hash);
    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && (!exists || (size == o.size && modified == o.modified && hash == o.hash));
    }
};

} // namespace tabulon
