// The files of Windows. A folder cannot be synced there: a file's own flush is what there is, and
// MoveFileEx with write-through makes the rename itself durable.
#include "filesystem.h"

#include <windows.h>

namespace tabulon {
namespace {

// The pointer lives inside the string's own buffer and is only good while that string lives. The
// temporaries from nativePath last until the end of the call they are passed to.
const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

class WindowsFileSystem final : public FileSystem
{
public:
    FileKind kind(const QString &path) override
    {
        // p is kept in a local because its buffer is used by two calls.
        const QString p = nativePath(path);
        // For a reparse point these are the attributes of the link itself.
        const DWORD attrs = GetFileAttributesW(wide(p));
        if (attrs == INVALID_FILE_ATTRIBUTES)
            return FileKind::Missing;
        if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: what matters is whether its target can be opened.
            HANDLE h = CreateFileW(wide(p), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            // Opening with no access follows the link, and FILE_FLAG_BACKUP_SEMANTICS lets a
            // folder be opened too. Any failure to open counts as a dangling link.
            if (h == INVALID_HANDLE_VALUE)
                return FileKind::DanglingLink;
            CloseHandle(h);
        }
        // Nothing is reported as Special here; pipes and devices are refused later, when openRead
        // looks at the open handle.
        return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    }

    Handle openRead(const QString &path) override
    {
        // Others may read the file while it is open here, but not write or delete it.
        HANDLE h = CreateFileW(wide(nativePath(path)), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return fail();
        // The type is checked on the open handle, so a pipe or character device is refused
        // whatever its name suggests.
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            error_ = QStringLiteral("Это не обычный файл (канал, устройство или сокет)");
            return kNoHandle;
        }
        return Handle(h);
    }

    Handle openEntry(const QString &path) override
    {
        // The reparse point itself is opened, not what it points at.
        HANDLE h = CreateFileW(wide(nativePath(path)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return fail();
        BY_HANDLE_FILE_INFORMATION info;
        // The attributes are read from the handle, so what is checked is exactly what was opened.
        if (!GetFileInformationByHandle(h, &info)) {
            // The error code is saved before CloseHandle can replace it.
            const DWORD e = GetLastError();
            CloseHandle(h);
            return fail(e);
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            CloseHandle(h);
            error_ = QStringLiteral("Это символическая ссылка, а не файл");
            return kNoHandle;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            error_ = QStringLiteral("Это не обычный файл");
            return kNoHandle;
        }
        return Handle(h);
    }

    qint64 read(Handle file, char *buffer, qint64 max) override
    {
        DWORD n = 0;
        // ReadFile takes a DWORD length, so each request is capped at 1 GiB and the caller reads
        // again for more. ReadFile succeeding with 0 bytes means the end of the file.
        if (!ReadFile(HANDLE(file), buffer, DWORD(qMin<qint64>(max, 1 << 30)), &n, nullptr))
            return fail();
        return n;
    }

    qint64 size(Handle file) override
    {
        LARGE_INTEGER s;
        return GetFileSizeEx(HANDLE(file), &s) ? qint64(s.QuadPart) : -1;
    }

    QDateTime modified(Handle file) override
    {
        FILETIME t;
        if (!GetFileTime(HANDLE(file), nullptr, nullptr, &t))
            return {};
        // 100-nanosecond ticks since 1601-01-01.
        const qint64 ticks = qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime);
        // Dividing by 10000 turns ticks into milliseconds, and the subtraction moves the origin
        // from 1601 to 1970. Example: 116444736000000000 ticks become 0, that is 1970-01-01 UTC.
        return QDateTime::fromMSecsSinceEpoch(ticks / 10000 - Q_INT64_C(11644473600000), Qt::UTC);
    }

    // likeFile is not used; the new file is made with FILE_ATTRIBUTE_NORMAL and nothing is copied
    // from another file.
    Handle createNew(const QString &path, const QString &) override
    {
        // A link already at path makes the call fail instead of creating the file it points at.
        HANDLE h = CreateFileW(wide(nativePath(path)), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return h == INVALID_HANDLE_VALUE ? fail() : Handle(h);
    }

    bool write(Handle file, const char *data, qint64 size) override
    {
        while (size > 0) {
            DWORD n = 0;
            // At most 1 GiB is handed to each call. What WriteFile reports as written is skipped
            // before the next call.
            if (!WriteFile(HANDLE(file), data, DWORD(qMin<qint64>(size, 1 << 30)), &n, nullptr))
                return refused();
            data += n;
            size -= n;
        }
        return true;
    }

    bool sync(Handle file) override { return FlushFileBuffers(HANDLE(file)) || refused(); }

    bool close(Handle file) override { return CloseHandle(HANDLE(file)) || refused(); }

    bool link(const QString &existing, const QString &newName) override
    {
        return CreateHardLinkW(wide(nativePath(newName)), wide(nativePath(existing)), nullptr) || refused();
    }

    bool rename(const QString &from, const QString &to) override
    {
        return MoveFileExW(wide(nativePath(from)), wide(nativePath(to)),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
            || refused();
    }

    bool syncFolder(const QString &) override { return true; }

    bool remove(const QString &path) override { return DeleteFileW(wide(nativePath(path))) || refused(); }

    bool hide(const QString &path) override
    {
        const DWORD attrs = GetFileAttributesW(wide(nativePath(path)));
        // The other attributes are kept and the hidden one is added. When reading the attributes
        // fails, that failure is what refused records.
        return (attrs != INVALID_FILE_ATTRIBUTES && SetFileAttributesW(wide(nativePath(path)), attrs | FILE_ATTRIBUTE_HIDDEN))
            || refused();
    }

    QString lastError() const override { return error_; }

private:
    // Qt's forward slashes become backslashes before a path reaches a Win32 call.
    static QString nativePath(const QString &path)
    {
        QString p = path;
        p.replace(u'/', u'\\');
        return p;
    }

    Handle fail(DWORD code = GetLastError())
    {
        wchar_t *text = nullptr;
        // FormatMessageW allocates the text itself, and LocalFree releases it. trimmed drops the
        // whitespace around the system text, and a code with no text becomes «Ошибка» with the
        // number.
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                           | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        error_ = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("Ошибка %1").arg(code);
        LocalFree(text);
        return kNoHandle;
    }

    // Unlike the POSIX one it takes no code; fail's default argument reads GetLastError at once.
    bool refused()
    {
        fail();
        return false;
    }

    QString error_;
};

} // namespace

FileSystem &FileSystem::native()
{
    // A single instance made on first use, so lastError describes the latest failure by any
    // caller.
    static WindowsFileSystem fs;
    return fs;
}

} // namespace tabulon
