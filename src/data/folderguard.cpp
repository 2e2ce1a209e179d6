/*
 * Asks the questions around a folder's lock and changed files through the document's Desktop, and
 * acts on the answers. open turns the FolderLock's inspected state into read-write, read-only or
 * cancel, taking or giving up the lock on the way. mayWriteInto and mayReplaceSchedule are asked
 * before Save As writes, savedInto after it, and askAboutChanges before a plain Save. The lock,
 * the desktop, the tables and the read-only flag all belong to the Document; the guard keeps only
 * a reference to it. Each question names a default button, which is what a Desktop that answers
 * every message with its default returns.
 */
#include "folderguard.h"

#include "configini.h"
#include "desktop.h"
#include "document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tabulon {

namespace {
// The rows of a table file: its lines after the title line.
qint64 rowsOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    // last starts as a line feed so that an empty file counts no lines. A last line without a line
    // feed still counts: "a\nb" has one line feed, ends in 'b', and so makes 2 lines.
    char last = '\n';
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (qint64 n; (n = f.read(chunk.data(), chunk.size())) > 0;) {
        lines += QByteArrayView(chunk.constData(), n).count('\n');
        last = chunk[n - 1];
    }
    if (last != '\n')
        ++lines;
    // The title line is not a row: a file holding only a title line gives 0. An unreadable or
    // empty file also gives 0, and max stops an empty file's 0 lines from becoming -1.
    return std::max<qint64>(0, lines - 1);
}

bool sameFolder(const QString &a, const QString &b)
{
    // The paths are compared as text after they are made absolute and cleaned, so "x/../y" and "y"
    // match; links are not resolved.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
} // namespace

QString FolderGuard::caption(const Document &doc)
{
    QString text = QStringLiteral("Графики ") + QDir::toNativeSeparators(doc.folder());
    if (doc.isReadOnly())
        text += QStringLiteral(" [только чтение]");
    return text;
}

FolderGuard::Access FolderGuard::open(const QString &folder)
{
    FolderLock &lock = doc_.lock();
    Desktop &desktop = doc_.desktop();
    // Opening again the folder whose lock is held keeps that lock and asks nothing.
    if (lock.held() && sameFolder(lock.folder(), folder))
        return Access::ReadWrite;
    // A folder that is not there loads as empty tables; there is nothing to lock.
    if (!QFileInfo(folder).isDir()) {
        // This gives up the lock of the folder that was open before.
        lock.release();
        return Access::ReadWrite;
    }
    // Going read-only also drops any lock held before, because the document now shows this folder.
    auto readOnly = [&] {
        lock.release();
        return Access::ReadOnly;
    };
    // acquire fails on a medium where no lock can be written or when another program took the lock
    // meanwhile; the user then sees lock.error() and the folder opens read-only.
    auto takeOrReadOnly = [&](bool takeOver) {
        if (lock.acquire(folder, takeOver))
            return Access::ReadWrite;
        desktop.message(Message{QStringLiteral("Папку нельзя заблокировать для работы (%1). Она будет открыта только "
                                               "для чтения: сохранить изменения можно командой «Сохранить как...».")
                                    .arg(lock.error()),
                                QStringLiteral("Внимание"), MessageButton::Ok, MessageButton::Ok,
                                MessageIcon::Information, true});
        return readOnly();
    };

    const LockInfo info = lock.inspect(folder);
    switch (info.state) {
    case LockInfo::State::Free:
    case LockInfo::State::Ours:
        // takeOver is true only for Ours, so this process's own lock is replaced; a free folder
        // gets a new lock.
        return takeOrReadOnly(info.state == LockInfo::State::Ours);
    case LockInfo::State::Held: {
        // The default Yes opens the folder read-only, so a dialog answered with its default never
        // writes into a folder someone else holds.
        const MessageButton answer = desktop.message(Message{
            QStringLiteral("Папка открыта %1.").arg(FolderLock::describe(info)), QStringLiteral("Внимание"),
            MessageButton::Yes | MessageButton::No | MessageButton::Cancel, MessageButton::Yes, MessageIcon::Warning,
            true,
            {{MessageButton::Yes, QStringLiteral("Открыть только для чтения")},
             {MessageButton::No, QStringLiteral("Открыть всё равно")},
             {MessageButton::Cancel, QStringLiteral("Отмена")}}});
        if (answer == MessageButton::Yes)
            return readOnly();
        if (answer == MessageButton::No) {
            // Open for writing, but the other user's lock stays: a third one still sees it.
            lock.release();
            return Access::ReadWrite;
        }
        // Cancel, or any other button, stops the load.
        return Access::Cancelled;
    }
    case LockInfo::State::Stale: {
        // Here the default Yes takes the stale lock over.
        const MessageButton answer = desktop.message(Message{
            QStringLiteral("Папка была открыта %1, но та программа, по-видимому, уже не работает (она завершилась "
                           "аварийно или блокировка устарела). Снять эту блокировку и открыть папку?")
                .arg(FolderLock::describe(info)),
            QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No | MessageButton::Cancel,
            MessageButton::Yes, MessageIcon::Warning, true,
            {{MessageButton::Yes, QStringLiteral("Снять блокировку")},
             {MessageButton::No, QStringLiteral("Открыть только для чтения")},
             {MessageButton::Cancel, QStringLiteral("Отмена")}}});
        if (answer == MessageButton::Yes)
            return takeOrReadOnly(true);
        if (answer == MessageButton::No)
            return readOnly();
        return Access::Cancelled;
    }
    }
    // Reached only by a state value outside the four cases.
    return Access::Cancelled;
}

bool FolderGuard::mayWriteInto(const QString &folder)
{
    FolderLock &lock = doc_.lock();
    if (lock.held() && sameFolder(lock.folder(), folder))
        return true;
    const LockInfo info = lock.inspect(folder);
    // Only a lock held by someone else raises the question; a free, own or stale lock lets Save As
    // write.
    if (info.state != LockInfo::State::Held)
        return true;
    // The default is No, so a dialog answered with its default declines to write.
    return doc_.desktop().message(Message{
               QStringLiteral("Папка %1 открыта %2. Сохранение заменит её файлы. Всё равно сохранить в неё?")
                   .arg(QDir::toNativeSeparators(folder), FolderLock::describe(info)),
               QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No, MessageButton::No,
               MessageIcon::Warning, true})
        == MessageButton::Yes;
}

bool FolderGuard::mayReplaceSchedule(const QString &folder)
{
    // Saving into the document's own folder never asks.
    if (sameFolder(folder, doc_.folder()))
        return true;
    const QDir dir(folder);
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    bool holds = QFileInfo(ini).isFile();
    for (const auto &stored : doc_.tables().storedTables())
        holds = holds || QFileInfo(dir.filePath(stored.fileName)).isFile();
    if (!holds)
        return true;
    // The count comes from schedule.txt alone.
    QString what = QStringLiteral("строк: %1").arg(rowsOf(dir.filePath(QStringLiteral("schedule.txt"))));
    if (QFileInfo(ini).isFile()) {
        // No report is passed, so problems in that config.ini are not reported.
        const FolderSettings settings = readFolderSettings(ini, nullptr);
        what += QStringLiteral(", год %1, клиент «%2»").arg(settings.year).arg(settings.client);
    }
    return doc_.desktop().message(Message{
               QStringLiteral("В папке %1 уже есть график (%2). Сохранение заменит его таблицы. Заменить?")
                   .arg(QDir::toNativeSeparators(folder), what),
               QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::Cancel, MessageButton::Cancel,
               MessageIcon::Warning, true,
               {{MessageButton::Yes, QStringLiteral("Заменить")}, {MessageButton::Cancel, QStringLiteral("Отмена")}}})
        == MessageButton::Yes;
}

void FolderGuard::savedInto(const QString &folder)
{
    FolderLock &lock = doc_.lock();
    const LockInfo info = lock.inspect(folder);
    // When the folder is held by someone else, acquire is not tried. If it is not taken, release
    // leaves the document holding no lock at all, not the lock of the folder open before.
    if (info.state == LockInfo::State::Held || !lock.acquire(folder, true))
        lock.release(); // someone else's folder, or a medium without room for a lock
    // The document becomes writable even when no lock could be taken.
    doc_.setReadOnly(false);
}

FolderGuard::Changes FolderGuard::askAboutChanges()
{
    const QStringList changed = doc_.changedOnDisk();
    if (changed.isEmpty())
        return Changes::None;
    // The default is Cancel, so a dialog answered with its default saves nothing.
    const MessageButton answer = doc_.desktop().message(Message{
        QStringLiteral("Файлы папки изменены после открытия: %1. Перезаписать их?").arg(changed.join(QStringLiteral(", "))),
        QStringLiteral("Внимание"), MessageButton::Yes | MessageButton::No | MessageButton::Cancel,
        MessageButton::Cancel, MessageIcon::Warning, true,
        {{MessageButton::Yes, QStringLiteral("Перезаписать")},
         {MessageButton::No, QStringLiteral("Сохранить как...")},
         {MessageButton::Cancel, QStringLiteral("Отмена")}}});
    switch (answer) {
    case MessageButton::Yes:
        // Asked once: the next save compares with the files as they are now.
        doc_.acceptDiskState();
        return Changes::Overwrite;
    case MessageButton::No:
        return Changes::SaveAs;
    // Cancel and any other button both stop the save.
    default:
        return Changes::Cancel;
    }
}

} // namespace tabulon
