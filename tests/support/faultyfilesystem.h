#pragma once
// The machine's files with faults on demand: the n-th call of an operation fails, or the disk
// fills up after a number of bytes, each with the system's own text for that failure. Everything
// else reaches the real files.
#include "data/filesystem.h"

#include <array>
#include <limits>
#include <vector>

namespace tabulon::test {

class FaultyFileSystem : public FileSystem
{
public:
    enum class Op { Kind, OpenRead, Read, Create, Write, Sync, Close, Link, Rename, SyncFolder, Remove, Count };
    static constexpr std::array<Op, 7> kWriteOps{Op::Create, Op::Write, Op::Sync, Op::Close,
                                                 Op::Link,   Op::Rename, Op::SyncFolder};
    static const char *name(Op op);

    // The n-th call (1-based, counted from now) of op fails with the system's text for code.
    void failAt(Op op, int n, int code);
    // The n-th and the count-1 calls of op after it fail (all later ones by default: a dying
    // disk), besides what failAt and earlier calls of failFrom arm.
    void failFrom(Op op, int n, int code, int count = std::numeric_limits<int>::max());
    // The process dies at the n-th call of op: that call and every later one that would change
    // the disk does nothing and fails, as if nothing ran any more.
    void crashAt(Op op, int n);
    bool crashed() const { return crashed_; }
    // Writes beyond this many bytes (counted from now) fail as on a full disk: what fits is
    // written, then ENOSPC.
    void setSpace(qint64 bytes);
    // Counts and faults start again; no fault is armed.
    void reset();
    int calls(Op op) const { return calls_[size_t(op)]; }
    qint64 bytesWritten() const { return written_; }
    // Whether an armed fault has fired.
    bool fired() const { return fired_; }

    FileKind kind(const QString &path) override;
    Handle openRead(const QString &path) override;
    // Counted and failed as openRead.
    Handle openEntry(const QString &path) override;
    qint64 read(Handle file, char *buffer, qint64 max) override;
    qint64 size(Handle file) override { return real().size(file); }
    QDateTime modified(Handle file) override { return real().modified(file); }
    Handle createNew(const QString &path, const QString &likeFile) override;
    bool write(Handle file, const char *data, qint64 size) override;
    bool sync(Handle file) override;
    bool close(Handle file) override;
    bool link(const QString &existing, const QString &newName) override;
    bool rename(const QString &from, const QString &to) override;
    bool syncFolder(const QString &folder) override;
    bool remove(const QString &path) override;
    bool hide(const QString &path) override { return real().hide(path); }
    QString lastError() const override { return error_.isEmpty() ? real().lastError() : error_; }

private:
    static FileSystem &real() { return FileSystem::native(); }
    // Counts a call of op; true when it must fail (error_ then holds the text).
    bool faults(Op op);
    bool passed(bool ok)
    {
        if (!ok)
            error_.clear();
        return ok;
    }

    std::array<int, size_t(Op::Count)> calls_{};
    Op failOp_ = Op::Count;
    int failAt_ = 0;
    int failCode_ = 0;
    struct Run
    {
        Op op;
        int from, count, code;
    };
    std::vector<Run> runs_;
    Op crashOp_ = Op::Count;
    int crashAt_ = 0;
    bool crashed_ = false;
    qint64 space_ = -1;
    qint64 written_ = 0;
    bool fired_ = false;
    QString error_;
};

} // namespace tabulon::test
