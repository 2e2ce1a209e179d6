#include "atomicsave.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QRandomGenerator>
#include <set>

namespace tabulon {

AtomicSave::AtomicSave(FileSystem &fs, qint64 bufferSize) : fs_(fs), bufferSize_(std::max<qint64>(bufferSize, 1))
{
}

AtomicSave::~AtomicSave()
{
    if (!committed_)
        discard();
}

QString AtomicSave::siblingName(const QString &target, const char *purpose) const
{
    const QFileInfo info(target);
    return info.dir().filePath(QStringLiteral(".%1.%2-%3")
                                   .arg(info.fileName(), QLatin1String(purpose))
                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

bool AtomicSave::fail(const QString &path)
{
    // The system's text is read before anything else can replace it.
    error_ = fs_.lastError() + u'\n' + QDir::toNativeSeparators(path);
    failed_ = true;
    discard();
    return false;
}

void AtomicSave::discard()
{
    if (open_ != FileSystem::kNoHandle) {
        fs_.close(open_);
        open_ = FileSystem::kNoHandle;
    }
    for (const File &f : files_)
        if (!f.renamed)
            fs_.remove(f.temp);
    files_.clear();
    buffer_.clear();
}

bool AtomicSave::begin(const QString &path)
{
    if (failed_)
        return false;
    Q_ASSERT(open_ == FileSystem::kNoHandle);
    File f;
    // Through a symbolic link the file it points at is replaced, and the link stays.
    const QFileInfo info(path);
    f.target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    f.existed = fs_.kind(f.target) != FileKind::Missing;
    // Another name is tried only when the random one is taken.
    for (int attempt = 0; attempt < 8; ++attempt) {
        f.temp = siblingName(f.target, "new");
        open_ = fs_.createNew(f.temp, f.existed ? f.target : QString());
        if (open_ != FileSystem::kNoHandle || fs_.kind(f.temp) == FileKind::Missing)
            break;
    }
    if (open_ == FileSystem::kNoHandle)
        return fail(f.target);
    files_.push_back(f);
    // The buffer grows with what is written, up to about bufferSize_: a small file costs little.
    return true;
}

bool AtomicSave::flushBuffer()
{
    if (buffer_.isEmpty())
        return true;
    if (!fs_.write(open_, buffer_.constData(), buffer_.size()))
        return fail(files_.back().target);
    buffer_.truncate(0);
    return true;
}

bool AtomicSave::write(QByteArrayView bytes)
{
    if (failed_ || open_ == FileSystem::kNoHandle)
        return false;
    // A caller's buffer as big as ours goes out as it is, without a copy into ours.
    if (buffer_.isEmpty() && bytes.size() >= bufferSize_) {
        if (!fs_.write(open_, bytes.data(), bytes.size()))
            return fail(files_.back().target);
        return true;
    }
    buffer_.append(bytes);
    return buffer_.size() < bufferSize_ || flushBuffer();
}

bool AtomicSave::end()
{
    if (failed_ || open_ == FileSystem::kNoHandle)
        return false;
    if (!flushBuffer())
        return false;
    const QString &target = files_.back().target;
    if (!fs_.sync(open_))
        return fail(target);
    const FileSystem::Handle h = open_;
    open_ = FileSystem::kNoHandle;
    if (!fs_.close(h))
        return fail(target);
    return true;
}

void AtomicSave::rollBack()
{
    std::set<QString> folders;
    for (File &f : files_) {
        if (f.renamed) {
            if (!f.backup.isEmpty() && fs_.rename(f.backup, f.target))
                f.backup.clear();
            else if (!f.existed)
                fs_.remove(f.target);
            folders.insert(QFileInfo(f.target).absolutePath());
            f.renamed = false;
            f.temp.clear();
        }
        if (!f.backup.isEmpty())
            fs_.remove(f.backup);
    }
    for (const QString &folder : folders)
        fs_.syncFolder(folder);
}

bool AtomicSave::commit()
{
    if (failed_ || open_ != FileSystem::kNoHandle)
        return false;
    // A second name for every old file, so that it can come back if a rename fails. A medium
    // without hard links goes on without: the renames then have no way back, as before.
    for (File &f : files_) {
        if (!f.existed)
            continue;
        f.backup = siblingName(f.target, "old");
        if (!fs_.link(f.target, f.backup))
            f.backup.clear();
    }
    auto failCommit = [&](const QString &path) {
        error_ = fs_.lastError() + u'\n' + QDir::toNativeSeparators(path);
        failed_ = true;
        rollBack();
        discard();
        return false;
    };
    std::set<QString> folders;
    for (File &f : files_) {
        if (!fs_.rename(f.temp, f.target))
            return failCommit(f.target);
        f.renamed = true;
        folders.insert(QFileInfo(f.target).absolutePath());
    }
    for (const QString &folder : folders)
        if (!fs_.syncFolder(folder))
            return failCommit(folder);
    for (const File &f : files_) {
        if (!f.backup.isEmpty())
            fs_.remove(f.backup);
        removeLeftovers(f.target);
    }
    files_.clear();
    committed_ = true;
    return true;
}

void AtomicSave::removeLeftovers(const QString &target)
{
    // A save that was killed leaves its hidden files beside the target; a save still running
    // elsewhere has written its own within the last minutes.
    const QFileInfo info(target);
    const QRegularExpression pattern(QStringLiteral("^\\.%1\\.(new|old)-[0-9a-f]{8}$")
                                         .arg(QRegularExpression::escape(info.fileName())));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    const QDir dir = info.dir();
    for (const QFileInfo &entry : dir.entryInfoList({QStringLiteral(".") + info.fileName() + QStringLiteral(".*")},
                                                    QDir::Files | QDir::Hidden | QDir::System))
        if (pattern.match(entry.fileName()).hasMatch() && entry.lastModified().toUTC() < before)
            fs_.remove(entry.filePath());
}

} // namespace tabulon
