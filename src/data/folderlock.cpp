#include "folderlock.h"

#include "atomicsave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

QByteArray readLock(const QString &folder)
{
    QFile f(lockPath(folder));
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.read(kMaxLockBytes);
}
} // namespace

FolderLock::FolderLock(FileSystem &fs, Machine &machine) : fs_(&fs), machine_(&machine) {}

FolderLock::~FolderLock() { release(); }

QString FolderLock::describe(const LockInfo &info)
{
    const QString user = info.owner.user.isEmpty() ? QStringLiteral("(неизвестно)") : info.owner.user;
    const QString computer = info.owner.computer.isEmpty() ? QStringLiteral("(неизвестно)") : info.owner.computer;
    QString text = QStringLiteral("пользователем %1 на компьютере %2").arg(user, computer);
    if (info.since.isValid())
        text += QStringLiteral(" с ") + info.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return text;
}

LockInfo FolderLock::inspect(const QString &folder)
{
    LockInfo info;
    if (fs_->kind(lockPath(folder)) == FileKind::Missing)
        return info;
    const QByteArray content = readLock(folder);
    info.owner.user = valueOf(content, "user");
    info.owner.computer = valueOf(content, "computer");
    bool pidOk = false;
    info.owner.process = valueOf(content, "process").toLongLong(&pidOk);
    info.since = QDateTime::fromString(valueOf(content, "time"), Qt::ISODate);
    if (info.owner.computer.isEmpty() || !pidOk || !info.since.isValid()) {
        // Half written or not ours to read: nobody can be asked about it.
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
        info.state = info.since.secsTo(machine_->now()) > kStaleAfterSeconds ? LockInfo::State::Stale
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

bool FolderLock::acquire(const QString &folder, bool takeOver)
{
    if (held() && QDir(folder_) == QDir(folder))
        return true;
    error_.clear();
    const QString path = lockPath(folder);
    const QString previousToken = token_;
    token_ = QString::number(QRandomGenerator::global()->generate64(), 16);
    const QByteArray bytes = content();
    const LockInfo info = inspect(folder);
    bool ok = false;
    if (info.state == LockInfo::State::Free) {
        // Created only if nobody else created it meanwhile.
        const FileSystem::Handle h = fs_->createNew(path, QString());
        if (h == FileSystem::kNoHandle) {
            error_ = fs_->kind(path) == FileKind::Missing
                ? fs_->lastError()
                : QStringLiteral("Папку только что открыл другой пользователь");
        } else {
            ok = fs_->write(h, bytes.constData(), bytes.size()) && fs_->sync(h);
            if (!ok)
                error_ = fs_->lastError();
            ok = fs_->close(h) && ok;
            if (!ok)
                fs_->remove(path);
        }
    } else if (info.state == LockInfo::State::Ours || takeOver) {
        AtomicSave save(*fs_);
        ok = save.begin(path) && save.write(bytes) && save.end() && save.commit();
        if (!ok)
            error_ = save.error().section(u'\n', 0, 0);
    } else {
        error_ = QStringLiteral("Папка открыта ") + describe(info);
    }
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
    // Only our own: a user who took the folder over meanwhile keeps theirs.
    if (valueOf(readLock(folder_), "token") == token_)
        fs_->remove(lockPath(folder_));
    folder_.clear();
}

} // namespace tabulon
