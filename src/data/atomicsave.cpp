#include "atomicsave.h"

#include "savejournal.h"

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
    if (files_.empty())
        folder_ = info.absolutePath();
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

void AtomicSave::rollBack(const QString &why)
{
    error_ = why;
    failed_ = true;
    std::set<QString> folders;
    // Files the save had replaced whose old version could not be put back.
    std::vector<SaveJournal::Entry> stuck;
    QStringList lost;
    for (File &f : files_) {
        if (f.renamed) {
            folders.insert(QFileInfo(f.target).absolutePath());
            f.renamed = false;
            f.temp.clear();
            if (!f.backup.isEmpty() && fs_.rename(f.backup, f.target)) {
                f.backup.clear();
            } else if (!f.existed) {
                if (!fs_.remove(f.target))
                    stuck.push_back({f.target, QString(), QString(), false});
            } else if (!f.backup.isEmpty()) {
                // The only old copy: it stays.
                stuck.push_back({f.target, QString(), f.backup, true});
                f.backup.clear();
            } else {
                lost << f.target;
            }
        }
        if (!f.backup.isEmpty())
            fs_.remove(f.backup);
    }
    for (const QString &folder : folders)
        fs_.syncFolder(folder);
    if (stuck.empty() && lost.isEmpty()) {
        if (journaled())
            SaveJournal::remove(fs_, folder_);
        return;
    }

    // The record now undoes what could not be undone here, at the next open or save.
    leftChanges_ = true;
    QString ignored;
    const bool retried = !stuck.empty() && journaled()
                      && SaveJournal::write(fs_, folder_, SaveJournal::Direction::Back, stuck, &ignored);
    if (!retried && journaled())
        SaveJournal::remove(fs_, folder_);
    QStringList changed = lost, copies;
    for (const SaveJournal::Entry &e : stuck) {
        changed << e.target;
        copies << (e.existed ? QStringLiteral("%1 — в %2")
                                   .arg(QFileInfo(e.target).fileName(), QDir::toNativeSeparators(e.backup))
                             : QStringLiteral("%1 — файла не было").arg(QFileInfo(e.target).fileName()));
    }
    for (const QString &t : lost)
        copies << QStringLiteral("%1 — прежней версии нет").arg(QFileInfo(t).fileName());
    error_ += QStringLiteral("\n\nВернуть прежние версии удалось не всем файлам. Новые версии остались в файлах: %1. "
                             "Прежние версии: %2. Остальные файлы прежние.")
                  .arg(SaveJournal::names(changed), copies.join(QStringLiteral("; ")));
    if (retried)
        error_ += QStringLiteral(" Следующее открытие папки или сохранение попробует вернуть прежние версии.");
}

bool AtomicSave::commit()
{
    if (failed_ || open_ != FileSystem::kNoHandle)
        return false;
    // A save cut earlier in this folder is finished or undone first: its record would be lost
    // under this one's.
    if (!files_.empty()) {
        const SaveJournal::Outcome earlier = SaveJournal::recover(fs_, folder_);
        if (earlier.blocksSave()) {
            error_ = earlier.text;
            error_[0] = error_[0].toUpper();
            failed_ = true;
            discard();
            return false;
        }
    }
    // A second name for every old file, so that it can come back if a rename fails. A medium
    // without hard links goes on without: the renames then have no way back, as before. The
    // record names them before they are made: a process killed among the links leaves none behind.
    for (File &f : files_)
        if (f.existed)
            f.backup = siblingName(f.target, "old");
    auto removeBackups = [&] {
        bool all = true;
        for (File &f : files_)
            if (!f.backup.isEmpty())
                all = fs_.remove(f.backup) && all;
        return all;
    };
    if (journaled()) {
        std::vector<SaveJournal::Entry> entries;
        for (const File &f : files_)
            entries.push_back({f.target, f.temp, f.backup, f.existed});
        QString why;
        if (!SaveJournal::write(fs_, folder_, SaveJournal::Direction::Forward, entries, &why)) {
            error_ = why;
            failed_ = true;
            discard();
            return false;
        }
    }
    for (File &f : files_)
        if (!f.backup.isEmpty() && !fs_.link(f.target, f.backup))
            f.backup.clear();
    auto failCommit = [&](const QString &path) {
        rollBack(fs_.lastError() + u'\n' + QDir::toNativeSeparators(path));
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
    // The save is done. An old version that cannot be removed keeps the record, and the next open
    // or save removes both; the save itself succeeded.
    if (removeBackups() && journaled())
        SaveJournal::remove(fs_, folder_);
    for (const File &f : files_)
        removeLeftovers(f.target);
    // The record's own temporary files are named as those of a file "tabulon.save".
    if (journaled())
        removeLeftovers(QDir(folder_).filePath(QStringLiteral("tabulon.save")));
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
