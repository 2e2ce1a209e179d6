/*
 * Passes every file operation through to the native file system, but can make chosen calls fail
 * first. Each operation counts its calls in calls_, and faults() decides from that count whether
 * the call fails before the real one runs. The n given when arming is added to the current count,
 * so it is relative to the moment of arming. error_ holds the injected failure's text, and
 * passed() clears it when a real call fails, so lastError then reports the real cause.
 */
#include "faultyfilesystem.h"

#include "data/systemerror.h"

#include <cerrno>
#include <cstring>

namespace tabulon::test {

const char *FaultyFileSystem::name(Op op)
{
    // Listed in Op order and indexed by it; Op::Count has no entry.
    static const char *const names[] = {"kind", "openRead", "read",   "create",     "write", "sync",
                                        "close", "link",    "rename", "syncFolder", "remove"};
    return names[size_t(op)];
}

void FaultyFileSystem::failAt(Op op, int n, int code)
{
    failOp_ = op;
    // With 3 calls already made, n = 1 arms the 4th call.
    failAt_ = calls_[size_t(op)] + n;
    failCode_ = code;
}

void FaultyFileSystem::failFrom(Op op, int n, int code, int count)
{
    runs_.push_back(Run{op, calls_[size_t(op)] + n, count, code});
}

void FaultyFileSystem::crashAt(Op op, int n)
{
    crashOp_ = op;
    crashAt_ = calls_[size_t(op)] + n;
}

void FaultyFileSystem::setSpace(qint64 bytes) { space_ = written_ + bytes; }

void FaultyFileSystem::reset()
{
    calls_ = {};
    // Op::Count never equals an operation passed in, so this disarms the fault.
    failOp_ = Op::Count;
    failAt_ = 0;
    runs_.clear();
    crashOp_ = Op::Count;
    crashAt_ = 0;
    crashed_ = false;
    space_ = -1;
    written_ = 0;
    fired_ = false;
    error_.clear();
}

bool FaultyFileSystem::faults(Op op)
{
    // A stale injected text from an earlier call must not outlive it.
    error_.clear();
    const int n = ++calls_[size_t(op)];
    // The crash latches: from then on every disk-changing call of any operation fails with EIO,
    // while reads still pass.
    if (op == crashOp_ && n == crashAt_)
        crashed_ = true;
    const bool changesDisk = op != Op::OpenRead && op != Op::Read;
    int code = 0;
    // A crash outranks failAt, which outranks runs; among runs covering the same call, the last
    // armed wins because the loop does not stop.
    if (crashed_ && changesDisk)
        code = EIO;
    else if (op == failOp_ && n == failAt_)
        code = failCode_;
    else
        for (const Run &r : runs_)
            if (op == r.op && n >= r.from && n - r.from < r.count)
                code = r.code;
    if (code == 0)
        return false;
    fired_ = true;
    error_ = systemErrorText(code);
    return true;
}

FileKind FaultyFileSystem::kind(const QString &path)
{
    // Counted but never failed, since it does not go through faults().
    ++calls_[size_t(Op::Kind)];
    return real().kind(path);
}

FileSystem::Handle FaultyFileSystem::openRead(const QString &path)
{
    if (faults(Op::OpenRead))
        return kNoHandle;
    const Handle h = real().openRead(path);
    passed(h != kNoHandle);
    return h;
}

FileSystem::Handle FaultyFileSystem::openEntry(const QString &path)
{
    // Shares the OpenRead counter with openRead.
    if (faults(Op::OpenRead))
        return kNoHandle;
    const Handle h = real().openEntry(path);
    passed(h != kNoHandle);
    return h;
}

qint64 FaultyFileSystem::read(Handle file, char *buffer, qint64 max)
{
    if (faults(Op::Read))
        return -1;
    const qint64 n = real().read(file, buffer, max);
    passed(n >= 0);
    return n;
}

FileSystem::Handle FaultyFileSystem::createNew(const QString &path, const QString &likeFile)
{
    if (faults(Op::Create))
        return kNoHandle;
    const Handle h = real().createNew(path, likeFile);
    passed(h != kNoHandle);
    return h;
}

bool FaultyFileSystem::write(Handle file, const char *data, qint64 size)
{
    if (faults(Op::Write))
        return false;
    // Full disk: with space_ 100, written_ 90 and size 30, the first 10 bytes are written,
    // written_ becomes 100 and the call fails with ENOSPC.
    if (space_ >= 0 && written_ + size > space_) {
        const qint64 fits = std::max<qint64>(space_ - written_, 0);
        if (fits > 0)
            real().write(file, data, fits);
        written_ += fits;
        fired_ = true;
        error_ = systemErrorText(ENOSPC);
        return false;
    }
    written_ += size;
    return passed(real().write(file, data, size));
}

// On an injected fault the real call is never made.
bool FaultyFileSystem::sync(Handle file) { return !faults(Op::Sync) && passed(real().sync(file)); }

bool FaultyFileSystem::close(Handle file)
{
    // A close that fails still releases the file, as the system's does.
    if (faults(Op::Close)) {
        const QString text = error_;
        // The real file is closed anyway, so the handle does not stay open after the injected
        // failure.
        real().close(file);
        error_ = text;
        return false;
    }
    return passed(real().close(file));
}

bool FaultyFileSystem::link(const QString &existing, const QString &newName)
{
    return !faults(Op::Link) && passed(real().link(existing, newName));
}

bool FaultyFileSystem::rename(const QString &from, const QString &to)
{
    return !faults(Op::Rename) && passed(real().rename(from, to));
}

bool FaultyFileSystem::syncFolder(const QString &folder)
{
    return !faults(Op::SyncFolder) && passed(real().syncFolder(folder));
}

bool FaultyFileSystem::remove(const QString &path) { return !faults(Op::Remove) && passed(real().remove(path)); }

} // namespace tabulon::test
