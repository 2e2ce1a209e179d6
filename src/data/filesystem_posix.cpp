// The files of a POSIX system.
#include "filesystem.h"
#include "systemerror.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon {
namespace {

class PosixFileSystem final : public FileSystem
{
public:
    FileKind kind(const QString &path) override
    {
        const QByteArray p = QFile::encodeName(path);
        struct stat st;
        // lstat sees the entry itself; only for a link does stat follow it. After that, st
        // describes the target, so a link to a file reports Regular, and any failure to follow the
        // link reports DanglingLink.
        if (::lstat(p.constData(), &st) != 0)
            return FileKind::Missing;
        if (S_ISLNK(st.st_mode) && ::stat(p.constData(), &st) != 0)
            return FileKind::DanglingLink;
        if (S_ISREG(st.st_mode))
            return FileKind::Regular;
        if (S_ISDIR(st.st_mode))
            return FileKind::Directory;
        return FileKind::Special;
    }

    Handle openRead(const QString &path) override
    {
        // Non-blocking, so that opening a FIFO returns at once; the type is checked on the open
        // file, so nothing can be swapped in between the check and the read.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail();
        return regularOnly(fd);
    }

    Handle openEntry(const QString &path) override
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        // O_NOFOLLOW makes open fail with ELOOP when the last name is a link; that case gets its
        // own message instead of the system's.
        if (fd < 0 && errno == ELOOP) {
            error_ = QStringLiteral("Это символическая ссылка, а не файл");
            return kNoHandle;
        }
        if (fd < 0)
            return fail();
        return regularOnly(fd);
    }

    // The open file when it is a regular one, made blocking again; closed otherwise.
    Handle regularOnly(int fd)
    {
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            // errno is saved before close, which may change it.
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        // A folder and other non-regular files get their own messages. A regular file is switched
        // back to blocking mode, so later reads wait for data as usual.
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            error_ = S_ISDIR(st.st_mode) ? QStringLiteral("Это папка, а не файл")
                                         : QStringLiteral("Это не обычный файл (канал, устройство или сокет)");
            return kNoHandle;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    qint64 read(Handle file, char *buffer, qint64 max) override
    {
        // A read cut short by a signal (EINTR) is repeated. Any other failure records its text and
        // returns -1, which is kNoHandle from fail.
        for (;;) {
            const ssize_t n = ::read(int(file), buffer, size_t(max));
            if (n >= 0)
                return n;
            if (errno != EINTR)
                return fail();
        }
    }

    qint64 size(Handle file) override
    {
        struct stat st;
        return ::fstat(int(file), &st) == 0 ? qint64(st.st_size) : -1;
    }

    QDateTime modified(Handle file) override
    {
        struct stat st;
        if (::fstat(int(file), &st) != 0)
            return {};
        // Seconds and nanoseconds become milliseconds, and the rest is dropped: 10 s and 999999999
        // ns give 10999 ms.
        return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    }

    Handle createNew(const QString &path, const QString &likeFile) override
    {
        mode_t mode = 0666;
        struct stat st;
        // stat follows links here, so the permission bits of likeFile's target are copied, and
        // only when it is a regular file. Otherwise 0666 is asked for and the umask narrows it.
        if (!likeFile.isEmpty() && ::stat(QFile::encodeName(likeFile).constData(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
        // O_EXCL makes the call fail when anything, a link included, already has the name.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return fail();
        // The umask applies to a new file; a replaced file keeps the permissions it had.
        if (mode != 0666)
            ::fchmod(fd, mode);
        return fd;
    }

    bool write(Handle file, const char *data, qint64 size) override
    {
        // write may take fewer bytes than asked, and the loop goes on from where it stopped.
        // Example: a 10000-byte buffer taken 4096 bytes at a time needs three calls.
        while (size > 0) {
            const ssize_t n = ::write(int(file), data, size_t(size));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return refused();
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // These return true on success; otherwise refused records the error text and yields false.
    bool sync(Handle file) override { return ::fsync(int(file)) == 0 || refused(); }

    bool close(Handle file) override { return ::close(int(file)) == 0 || refused(); }

    bool link(const QString &existing, const QString &newName) override
    {
        return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(newName).constData()) == 0
            || refused();
    }

    bool rename(const QString &from, const QString &to) override
    {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
            || refused();
    }

    bool syncFolder(const QString &folder) override
    {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return refused();
        // Some file systems cannot sync a folder; their renames are as durable as they get.
        const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
        // e is taken before close can change errno; it is only reported when ok is false.
        const int e = errno;
        ::close(fd);
        return ok || refused(e);
    }

    bool remove(const QString &path) override
    {
        return ::unlink(QFile::encodeName(path).constData()) == 0 || refused();
    }

    bool hide(const QString &) override { return true; }

    QString lastError() const override { return error_; }

private:
    // The default argument reads errno at the moment of the call, before anything else can change
    // it.
    Handle fail(int code = errno)
    {
        error_ = systemErrorText(code);
        return kNoHandle;
    }

    bool refused(int code = errno)
    {
        fail(code);
        return false;
    }

    QString error_;
};

} // namespace

FileSystem &FileSystem::native()
{
    // One instance for the program, made on first use. Its error_ is shared, so lastError
    // describes the latest failure by any caller.
    static PosixFileSystem fs;
    return fs;
}

} // namespace tabulon
