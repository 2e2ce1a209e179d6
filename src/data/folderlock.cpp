#include "folderlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <limits>

namespace tabulon {

namespace {
constexpr qint64 kMaxLockBytes = 4096;

QString lockPath(const QString &folder) { return QDir(folder).filePath(FolderLock::fileName()); }

QString valueOf(const QByteArray &content, const char *key)
{
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray &line : content.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size())).trimmed();
    return {};
}

QString takenMeanwhile() { return QStringLiteral("Папку только что открыл другой пользователь"); }

// How long ago another computer took its lock. The time in the lock is that computer's clock: a
// few minutes ahead of ours is a clock that runs fast, but a time further ahead tells nothing (a
// wrong clock, or a file made by hand), and believing it would keep the folder locked until a day
// after that time. The file's own modification time then tells the age instead: it comes from the
// system that keeps the folder (on a shared drive the server's clock). When that lies ahead as
// well, both come from one fast clock (a computer sharing its own disk) or were made by hand: less
// than a day ahead, the lock counts as just taken (so it is held a day longer than others at the
// most); further ahead, nothing tells its age, and it is stale, to be taken over when the user
// agrees.
qint64 ageOf(const QDateTime &since, const QDateTime &modified, const QDateTime &now)
{
    const QDateTime latestBelievable = now.addSecs(FolderLock::kClockSkewSeconds);
    if (since <= latestBelievable)
        return since.secsTo(now);
    if (modified.isValid() && modified <= latestBelievable)
        return modified.secsTo(now);
    const QDateTime earliest = modified.isValid() ? std::min(since, modified) : since;
    return now.secsTo(earliest) > FolderLock::kStaleAfterSeconds ? std::numeric_limits<qint64>::max() : 0;
}
} // namespace

FolderLock::FolderLock(FileSystem &fs, Machine &machine) : fs_(&fs), machine_(&machine) {}

FolderLock::~FolderLock() { release(); }

QString FolderLock::describe(const LockInfo &info)
{
    if (!info.unknownOwner.isEmpty())
        return QStringLiteral("неизвестным пользователем (%1)").arg(info.unknownOwner);
    const QString user = info.owner.user.isEmpty() ? QStringLiteral("(неизвестно)") : info.owner.user;
    const QString computer = info.owner.computer.isEmpty() ? QStringLiteral("(неизвестно)") : info.owner.computer;
    QString text = QStringLiteral("пользователем %1 на компьютере %2").arg(user, computer);
    if (info.since.isValid())
        text += QStringLiteral(" с ") + info.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return text;
}

bool FolderLock::readEntry(const QString &path, QByteArray &bytes, QDateTime *modified)
{
    // Never through a link: what it points at is not ours to read, let alone to take over.
    bytes.clear();
    const FileSystem::Handle h = fs_->openEntry(path);
    if (h == FileSystem::kNoHandle)
        return false;
    bytes.resize(kMaxLockBytes);
    qint64 got = 0, n = 0;
    while (got < kMaxLockBytes && (n = fs_->read(h, bytes.data() + got, kMaxLockBytes - got)) > 0)
        got += n;
    bytes.truncate(got);
    if (modified)
        *modified = fs_->modified(h);
    fs_->close(h);
    return n >= 0;
}

LockInfo FolderLock::inspect(const QString &folder)
{
    QByteArray found;
    return inspect(folder, found);
}

LockInfo FolderLock::inspect(const QString &folder, QByteArray &found)
{
    LockInfo info;
    const QString path = lockPath(folder);
    if (fs_->kind(path) == FileKind::Missing)
        return info;
    QDateTime modified;
    if (!readEntry(path, found, &modified)) {
        if (fs_->kind(path) == FileKind::Missing)
            return info; // given up meanwhile
        // Someone's lock we may not read (another user's private file), or something planted in
        // its place: whoever it is may be working.
        info.state = LockInfo::State::Held;
        info.unknownOwner = QStringLiteral("файл блокировки %1 не прочитан: %2").arg(fileName(), fs_->lastError());
        return info;
    }
    info.owner.user = valueOf(found, "user");
    info.owner.computer = valueOf(found, "computer");
    bool pidOk = false;
    info.owner.process = valueOf(found, "process").toLongLong(&pidOk);
    info.since = QDateTime::fromString(valueOf(found, "time"), Qt::ISODate);
    if (info.owner.computer.isEmpty() || !pidOk || !info.since.isValid()) {
        // Garbled: a lock is given its name whole (where the medium has hard links), so this is
        // what a crash or a damaged medium left.
        info.state = LockInfo::State::Stale;
        return info;
    }
    const LockOwner me = machine_->self();
    if (info.owner.computer == me.computer) {
        if (info.owner.process == me.process)
            info.state = LockInfo::State::Ours;
        else
            info.state = machine_->processRunning(info.owner.process) ? LockInfo::State::Held : LockInfo::State::Stale;
    } else {
        info.state = ageOf(info.since, modified, machine_->now()) > kStaleAfterSeconds ? LockInfo::State::Stale
                                                                                       : LockInfo::State::Held;
    }
    return info;
}

QByteArray FolderLock::content() const
{
    const LockOwner me = machine_->self();
    return "user=" + me.user.toUtf8() + "\ncomputer=" + me.computer.toUtf8() + "\nprocess="
        + QByteArray::number(me.process) + "\ntime=" + machine_->now().toString(Qt::ISODate).toUtf8()
        + "\ntoken=" + token_.toUtf8() + '\n';
}

bool FolderLock::writeNew(const QString &path, const QByteArray &bytes)
{
    const FileSystem::Handle h = fs_->createNew(path, QString());
    if (h == FileSystem::kNoHandle) {
        error_ = fs_->kind(path) == FileKind::Missing ? fs_->lastError() : takenMeanwhile();
        return false;
    }
    bool ok = fs_->write(h, bytes.constData(), bytes.size()) && fs_->sync(h);
    if (!ok)
        error_ = fs_->lastError();
    if (!fs_->close(h) && ok) {
        error_ = fs_->lastError();
        ok = false;
    }
    if (!ok)
        fs_->remove(path);
    return ok;
}

// Our lock goes where none is: written whole under a name of its own and then given the lock's
// name by a hard link, which fails when that name exists (a link planted there included). So
// nobody ever reads a lock half written and takes it for a garbled one. A medium without hard links
// gets the file created under the lock's name directly, which fails the same way.
bool FolderLock::create(const QString &folder)
{
    const QString path = lockPath(folder);
    const QString temp = path + u'.' + token_;
    const QByteArray bytes = content();
    if (!writeNew(temp, bytes))
        return false;
    const bool linked = fs_->link(temp, path);
    fs_->remove(temp);
    if (linked)
        return true;
    if (fs_->kind(path) != FileKind::Missing) {
        error_ = takenMeanwhile();
        return false;
    }
    return writeNew(path, bytes);
}

// Takes over the stale lock whose bytes were found. It is moved aside first: of two users taking
// it over at once only one can move it. What was moved must be the lock that was judged stale, not
// one written since; then ours is created as in a free folder. Nothing is written over the old
// lock, so nothing is written through it.
bool FolderLock::replace(const QString &folder, const QByteArray &found)
{
    const QString path = lockPath(folder);
    const QString aside = path + u'.' + token_ + QStringLiteral(".old");
    if (!fs_->rename(path, aside)) {
        if (fs_->kind(path) != FileKind::Missing) {
            error_ = fs_->lastError();
            return false;
        }
        return create(folder); // given up meanwhile
    }
    QByteArray moved;
    if (!readEntry(aside, moved) || moved != found) {
        // A lock taken after ours was judged stale: it goes back where it was.
        if (fs_->link(aside, path))
            fs_->remove(aside);
        else if (fs_->kind(path) == FileKind::Missing)
            fs_->rename(aside, path);
        error_ = takenMeanwhile();
        return false;
    }
    fs_->remove(aside);
    return create(folder);
}

bool FolderLock::acquire(const QString &folder, bool takeOver)
{
    if (held() && QDir(folder_) == QDir(folder))
        return true;
    error_.clear();
    const QString path = lockPath(folder);
    const QString previousToken = token_;
    token_ = QString::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray found;
    const LockInfo info = inspect(folder, found);
    bool ok = false;
    if (info.state == LockInfo::State::Free)
        ok = create(folder);
    else if (info.state == LockInfo::State::Ours || (info.state == LockInfo::State::Stale && takeOver))
        ok = replace(folder, found);
    else
        error_ = QStringLiteral("Папка открыта ") + describe(info);
    if (!ok) {
        token_ = previousToken;
        return false;
    }
    fs_->hide(path);
    if (held()) {
        // The lock of the folder open before.
        const QString newToken = token_;
        token_ = previousToken;
        release();
        token_ = newToken;
    }
    folder_ = folder;
    return true;
}

void FolderLock::release()
{
    if (!held())
        return;
    // Only our own: a user who took the folder over meanwhile keeps theirs, and a link or anything
    // else put in its place stays as it is.
    QByteArray bytes;
    if (readEntry(lockPath(folder_), bytes) && valueOf(bytes, "token") == token_)
        fs_->remove(lockPath(folder_));
    folder_.clear();
}

} // namespace tabulon
