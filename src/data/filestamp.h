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
    // Four lanes take 32 bytes at a time, each its own chain of multiplies: a lane waits only
    // for itself, so a hundred-megabyte folder is hashed at memory speed.
    static constexpr int kStripe = 32;
    void stripe(const unsigned char *p);

    quint64 lanes_[4] = {0x9E3779B97F4A7C15ull, 0x85EBCA77C2B2AE63ull, 0x27D4EB2F165667C5ull,
                         0x165667B19E3779F9ull};
    quint64 length_ = 0;
    unsigned char tail_[kStripe] = {};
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
