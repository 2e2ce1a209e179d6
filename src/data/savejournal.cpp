/*
 * Writes, reads and acts on the record of a save that spans several files in a folder. write()
 * stores the direction, the writing computer and process, and one line per file, with paths
 * relative to the folder, and ends with a line holding the entry count and a hash of everything
 * before it. It puts the record in place through a hidden temporary file, a sync, a rename and a
 * folder sync. recover() reads the record back through parse() and does nothing on a record that
 * does not verify or whose writer may still be running. Otherwise it moves temporary files forward
 * or backups back, syncs every folder it touched, and removes the leftovers and the record.
 */
#include "savejournal.h"

#include "loadreport.h"
#include "machine.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <set>

namespace tabulon {

namespace {

const QString kRecordName = QStringLiteral(".tabulon.save");
// A longer record is treated as unreadable in recover(), so reading stops there instead of growing
// the buffer without end.
constexpr qint64 kMaxRecordBytes = 1024 * 1024;
// A record of a process of this computer that still runs is its save under way, unless it is
// older than any save takes; another computer's record is taken as under way for a minute.
constexpr int kOwnSaveSeconds = 600;
constexpr int kOtherComputerSaveSeconds = 60;

// Percent-encoding turns spaces and line breaks into escapes, so every field stays one word and
// parse() can split on ' ' and '\n'.
QByteArray field(const QString &s) { return QUrl::toPercentEncoding(s); }
QString unfield(QByteArrayView s) { return QUrl::fromPercentEncoding(s.toByteArray()); }

// FNV-1a: the same in every process (Qt's hashes are seeded per process), and a record is small.
// Always sixteen digits, so that a save writes as many bytes each time.
QString hashText(QByteArrayView bytes)
{
    quint64 h = 0xcbf29ce484222325ull;
    for (char c : bytes)
        h = (h ^ quint8(c)) * 0x100000001b3ull;
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0'));
}

bool exists(FileSystem &fs, const QString &path) { return fs.kind(path) != FileKind::Missing; }

QString errorAt(FileSystem &fs, const QString &path) { return fs.lastError() + u'\n' + QDir::toNativeSeparators(path); }

// The hidden files saves leave beside a folder's files, for a message.
QStringList leftovers(const QString &folder)
{
    // Matches names such as '.plan.csv.old-0a1b2c3d': a leading dot, a name, then .new or .old and
    // eight hex digits. The record's own temporary files start with '.tabulon.save.' and are left
    // out.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.(new|old)-[0-9a-f]{8}$"));
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (pattern.match(name).hasMatch() && !name.startsWith(kRecordName + u'.'))
            out << name;
    return out;
}

} // namespace

// The contents parse() recovers: the direction, the computer and process that recover() checks for
// a save still running, and entries whose paths are already absolute.
struct SaveJournal::Record
{
    Direction direction = Direction::Forward;
    QString computer;
    qint64 process = 0;
    std::vector<Entry> entries;
};

QString SaveJournal::recordPath(const QString &folder) { return QDir(folder).filePath(kRecordName); }

QString SaveJournal::names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).fileName();
    return out.join(QStringLiteral(", "));
}

bool SaveJournal::write(FileSystem &fs, const QString &folder, Direction direction, const std::vector<Entry> &entries,
                        QString *error)
{
    const QDir dir(folder);
    const LockOwner self = Machine::native().self();
    QByteArray bytes = "tabulon save 1\n";
    bytes += direction == Direction::Forward ? "direction forward\n" : "direction back\n";
    bytes += "process " + field(self.computer) + ' ' + QByteArray::number(self.process) + '\n';
    for (const Entry &e : entries)
        bytes += "file " + field(dir.relativeFilePath(e.target)) + ' ' + field(dir.relativeFilePath(e.temp)) + ' '
               + (e.backup.isEmpty() ? QByteArray("-") : field(dir.relativeFilePath(e.backup))) + ' '
               + (e.existed ? '1' : '0') + '\n';
    // The hash covers the header and every file line, which is exactly the range parse() hashes:
    // everything before 'end'. With two entries the line reads 'end 2 ' followed by sixteen hex
    // digits.
    bytes += "end " + QByteArray::number(qulonglong(entries.size())) + ' ' + hashText(bytes).toLatin1() + '\n';

    const QString record = recordPath(folder);
    const QString temp = QDir(folder).filePath(
        QStringLiteral("%1.new-%2").arg(kRecordName).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    const FileSystem::Handle h = fs.createNew(temp, QString());
    if (h == FileSystem::kNoHandle) {
        *error = errorAt(fs, temp);
        return false;
    }
    fs.hide(temp);
    // The bytes are synced before the rename, so a record under its final name is complete on the
    // medium. When write or sync fails, that error is kept even if close fails afterwards.
    bool ok = fs.write(h, bytes.constData(), bytes.size()) && fs.sync(h);
    if (!ok)
        *error = errorAt(fs, temp);
    if (!fs.close(h) && ok) {
        *error = errorAt(fs, temp);
        ok = false;
    }
    if (ok && !fs.rename(temp, record)) {
        *error = errorAt(fs, record);
        ok = false;
    }
    // Until the rename succeeds no record exists under the final name, so only the temporary file
    // is removed.
    if (!ok) {
        fs.remove(temp);
        return false;
    }
    // The folder sync makes the rename durable. If the sync fails, the record is removed again so
    // that no record stays behind after a failed write.
    if (!fs.syncFolder(folder)) {
        *error = errorAt(fs, folder);
        fs.remove(record);
        return false;
    }
    return true;
}

bool SaveJournal::remove(FileSystem &fs, const QString &folder)
{
    // Not synced: a record whose removal is lost finds every file in place and goes quietly.
    return fs.remove(recordPath(folder));
}

bool SaveJournal::parse(const QByteArray &bytes, const QString &folder, Record &record)
{
    // endAt is the index of the 'e' of 'end', one past the newline. When no end line exists,
    // lastIndexOf gives -1 and endAt becomes 0, which the check rejects.
    const qsizetype endAt = bytes.lastIndexOf("\nend ") + 1;
    if (!bytes.startsWith("tabulon save 1\n") || endAt <= 0 || !bytes.endsWith('\n'))
        return false;
    const QList<QByteArray> end = bytes.mid(endAt, bytes.size() - endAt - 1).split(' ');
    if (end.size() != 3 || end[2] != hashText(QByteArrayView(bytes).first(endAt)).toLatin1())
        return false;
    const QDir dir(folder);
    // A stored path is decoded, resolved against folder and cleaned, so '../x.csv' becomes the
    // absolute path of x.csv in the parent folder.
    const auto path = [&](QByteArrayView f) { return QDir::cleanPath(dir.absoluteFilePath(unfield(f))); };
    // Lines are told apart by their first word. Unknown or malformed lines are skipped, and the
    // count check below catches any file line that was lost.
    for (const QByteArray &line : bytes.first(endAt).split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w[0] == "direction" && w.size() == 2) {
            record.direction = w[1] == "back" ? Direction::Back : Direction::Forward;
        } else if (w[0] == "process" && w.size() == 3) {
            record.computer = unfield(w[1]);
            record.process = w[2].toLongLong();
        } else if (w[0] == "file" && w.size() == 5) {
            record.entries.push_back(Entry{path(w[1]), path(w[2]), w[3] == "-" ? QString() : path(w[3]), w[4] == "1"});
        }
    }
    return qsizetype(record.entries.size()) == end[1].toLongLong();
}

SaveJournal::Outcome SaveJournal::recover(FileSystem &fs, const QString &folder)
{
    Outcome out;
    const QString recordFile = recordPath(folder);
    if (fs.kind(recordFile) == FileKind::Missing)
        return out;

    QByteArray bytes;
    const FileSystem::Handle h = fs.openRead(recordFile);
    bool read = h != FileSystem::kNoHandle;
    QString readError = read ? QString() : fs.lastError();
    if (read) {
        char buf[4096];
        // Reads in 4096-byte pieces until read returns 0. An error, or a size past
        // kMaxRecordBytes, makes the record unreadable with its own reason.
        for (qint64 n; (n = fs.read(h, buf, sizeof buf)) != 0;) {
            if (n < 0 || bytes.size() + n > kMaxRecordBytes) {
                read = false;
                readError = n < 0 ? fs.lastError() : QStringLiteral("файл слишком велик");
                break;
            }
            bytes.append(buf, n);
        }
        fs.close(h);
    }
    Record record;
    if (!read || !parse(bytes, folder, record)) {
        // Written whole before any file was replaced, so a record that does not read means the
        // medium failed: nothing is done on its word, and the user is told where the versions are.
        out.kind = Outcome::Kind::Damaged;
        const QStringList left = leftovers(folder);
        out.text = QStringLiteral("запись прерванного сохранения не читается (%1); таблицы могут быть частью старыми, "
                                  "частью новыми — проверьте их. %2")
                       .arg(read ? QStringLiteral("она повреждена") : readError,
                            left.isEmpty() ? QStringLiteral("Других версий файлов в папке нет.")
                                           : QStringLiteral("Другие версии файлов в папке: %1.")
                                                 .arg(left.join(QStringLiteral(", "))));
        return out;
    }

    const LockOwner self = Machine::native().self();
    // The age in seconds, from the record's modification time to now. A record another computer
    // wrote 30 s ago gives Busy; one written 90 s ago is recovered.
    const qint64 age = QFileInfo(recordFile).lastModified().secsTo(QDateTime::currentDateTime());
    const bool sameComputer = record.computer == self.computer;
    // On this computer a record counts as Busy only when a different, still running process wrote
    // it less than ten minutes ago. A record this process wrote, or one whose process has ended,
    // is recovered at once.
    if (sameComputer ? record.process != self.process && age < kOwnSaveSeconds
                           && Machine::native().processRunning(record.process)
                     : age < kOtherComputerSaveSeconds) {
        out.kind = Outcome::Kind::Busy;
        out.text = QStringLiteral("папку в эту минуту сохраняет другая программа (%1, процесс %2); таблицы могли быть "
                                  "прочитаны в середине замены файлов — откройте папку ещё раз")
                       .arg(record.computer)
                       .arg(record.process);
        return out;
    }

    // Collects every folder that holds a target, so the rename or removal in each one is synced,
    // not only the change in the record's folder.
    std::set<QString> folders{folder};
    QStringList changed, kept;
    // Returning here leaves the record, the temporary files and the backups in place, so the next
    // open or save repeats the same recovery.
    auto failed = [&](const QString &what, const QString &path) {
        out.kind = Outcome::Kind::Failed;
        out.text = QStringLiteral("сохранение было прервано, и его не удалось %1 (%2: %3); таблицы могут быть частью "
                                  "старыми, частью новыми. Запись о сохранении и копии файлов оставлены, следующее "
                                  "открытие или сохранение попробует снова.")
                       .arg(what, fs.lastError(), QDir::toNativeSeparators(path));
        return out;
    };

    if (record.direction == Direction::Forward) {
        // Every temporary file still there was complete and synced before the record was written.
        for (const Entry &e : record.entries) {
            folders.insert(QFileInfo(e.target).absolutePath());
            // A missing temporary file means its rename happened before the interruption.
            if (!exists(fs, e.temp))
                continue; // already in place
            if (!fs.rename(e.temp, e.target))
                return failed(QStringLiteral("завершить"), e.target);
            changed << e.target;
        }
        for (const QString &f : folders)
            if (!fs.syncFolder(f))
                return failed(QStringLiteral("завершить"), f);
        // Backups are removed only after every folder has been synced, so an old version goes only
        // once the new one is durable. A backup that cannot be removed is kept in kept.
        for (const Entry &e : record.entries)
            if (!e.backup.isEmpty() && exists(fs, e.backup) && !fs.remove(e.backup))
                kept << e.backup;
        out.kind = changed.isEmpty() ? Outcome::Kind::Done : Outcome::Kind::Finished;
        out.text = QStringLiteral("сохранение было прервано (сбой или завершение программы) и теперь завершено: на "
                                  "место поставлены новые версии файлов %1; остальные файлы этого сохранения уже "
                                  "были новыми")
                       .arg(names(changed));
    } else {
        // A save that failed and could not put every old file back: its old files come back.
        for (const Entry &e : record.entries) {
            folders.insert(QFileInfo(e.target).absolutePath());
            // A backup that survives is renamed back over its target. A target that did not exist
            // before the save is removed. A target that existed but whose backup is gone is left
            // as it is.
            if (!e.backup.isEmpty() && exists(fs, e.backup)) {
                if (!fs.rename(e.backup, e.target))
                    return failed(QStringLiteral("отменить"), e.target);
                changed << e.target;
            } else if (!e.existed && exists(fs, e.target)) {
                if (!fs.remove(e.target))
                    return failed(QStringLiteral("отменить"), e.target);
                changed << e.target;
            }
        }
        for (const QString &f : folders)
            if (!fs.syncFolder(f))
                return failed(QStringLiteral("отменить"), f);
        out.kind = changed.isEmpty() ? Outcome::Kind::Done : Outcome::Kind::Undone;
        out.text = QStringLiteral("сохранение не удалось и было отменено: файлы %1 возвращены к прежнему виду")
                       .arg(names(changed));
    }
    // Removal failures here are ignored: a temporary file that stays is only listed by leftovers()
    // in a later message.
    for (const Entry &e : record.entries)
        if (exists(fs, e.temp))
            fs.remove(e.temp);
    // A copy that could not be removed keeps the record, so the next open tries again.
    if (kept.isEmpty())
        remove(fs, folder);
    return out;
}

// Failed, Damaged and Busy go into the report as problems, Finished and Undone as notes, and None
// and Done leave nothing. Each entry is filed under the record's file name with no line.
void SaveJournal::recover(FileSystem &fs, const QString &folder, LoadReport &report)
{
    const Outcome o = recover(fs, folder);
    switch (o.kind) {
    case Outcome::Kind::None:
    case Outcome::Kind::Done:
        return;
    case Outcome::Kind::Finished:
    case Outcome::Kind::Undone:
        report.addNote(kRecordName, 0, o.text);
        return;
    case Outcome::Kind::Failed:
    case Outcome::Kind::Damaged:
    case Outcome::Kind::Busy:
        report.add(kRecordName, 0, o.text);
        return;
    }
}

} // namespace tabulon
