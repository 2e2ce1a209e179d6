#include "recoverycopy.h"

#include "atomicsave.h"
#include "changehistory.h"
#include "desktop.h"
#include "document.h"
#include "documentcommands.h"
#include "filesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>

namespace tabulon {

namespace {

// A file's size and time; its hash is left out, as it is only comparable within one process.
QJsonObject stampToJson(const FileStamp &s)
{
    QJsonObject o{{QStringLiteral("exists"), s.exists}};
    if (s.exists) {
        o.insert(QStringLiteral("size"), QString::number(s.size));
        o.insert(QStringLiteral("modified"), QString::number(s.modified.toMSecsSinceEpoch()));
    }
    return o;
}

FileStamp stampFromJson(const QJsonObject &o)
{
    FileStamp s;
    s.exists = o.value(QStringLiteral("exists")).toBool();
    if (s.exists) {
        s.size = o.value(QStringLiteral("size")).toString().toLongLong();
        s.modified = QDateTime::fromMSecsSinceEpoch(o.value(QStringLiteral("modified")).toString().toLongLong(), Qt::UTC);
    }
    return s;
}

bool sameSizeAndTime(const FileStamp &a, const FileStamp &b)
{
    return a.exists == b.exists && (!a.exists || (a.size == b.size && a.modified == b.modified));
}

// Loading mode for as long as it lives: the rules treat the rows read as they do a folder's.
struct Loading
{
    explicit Loading(Document &d) : doc(d) { doc.setLoading(true); }
    ~Loading() { doc.setLoading(false); }
    Document &doc;
};

} // namespace

RecoveryCopies::RecoveryCopies(QString root) : root_(std::move(root)) {}

QString RecoveryCopies::defaultRoot()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("recovery"));
}

bool RecoveryCopies::write(Document &doc, const QDateTime &now, QString *error)
{
    // What a save would lose if it were not kept: posted changes, and a row being typed (which
    // is dropped: posting it may ask, and asking would hold up the end of the session).
    for (Table *t : doc.savedTables())
        if (t->isActive() && t->isEditing())
            t->cancel();
    if (!doc.isLoaded() || !doc.isModified())
        return true;
    // A folder of its own for each copy: a later copy never replaces one not yet offered.
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString path = QDir(root_).filePath(stamp);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(root_).filePath(QStringLiteral("%1-%2").arg(stamp).arg(n));
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("Не удалось создать папку «%1»").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QJsonObject base;
    for (Table *t : doc.savedTables())
        if (const Tfiler *f = doc.filerOf(*t))
            base.insert(QFileInfo(f->path()).fileName(), stampToJson(f->stamp()));
    QJsonObject record{{QStringLiteral("folder"), doc.folder()},
                       {QStringLiteral("written"), now.toUTC().toString(Qt::ISODateWithMs)}};
    // Changed settings are kept too; the save that writes them will also write config.ini.
    if (doc.settingsChanged()) {
        const FolderSettings s = doc.settings();
        record.insert(QStringLiteral("settings"),
                      QJsonObject{{QStringLiteral("year"), s.year}, {QStringLiteral("client"), s.client}});
        base.insert(QStringLiteral("config.ini"), stampToJson(doc.settingsStamp()));
    }
    record.insert(QStringLiteral("base"), base);
    AtomicSave save(doc.fileSystem());
    const QByteArray bytes = QJsonDocument(record).toJson();
    // The record last: a copy without its record is no copy.
    const bool ok = doc.writeCopyInto(save, path) && save.begin(QDir(path).filePath(recordFileName()))
                    && save.write(bytes) && save.end() && save.commit();
    if (!ok) {
        if (error)
            *error = save.error();
        QDir(path).removeRecursively();
    }
    return ok;
}

std::vector<RecoveryRecord> RecoveryCopies::list() const
{
    std::vector<RecoveryRecord> out;
    const QDir root(root_);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QDir(root.filePath(name)).filePath(recordFileName()));
        if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
        RecoveryRecord r;
        r.path = root.filePath(name);
        r.folder = o.value(QStringLiteral("folder")).toString();
        r.written = QDateTime::fromString(o.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
        if (r.folder.isEmpty() || !r.written.isValid())
            continue;
        const QJsonObject base = o.value(QStringLiteral("base")).toObject();
        for (auto it = base.begin(); it != base.end(); ++it)
            r.base[it.key()] = stampFromJson(it.value().toObject());
        if (const QJsonValue settings = o.value(QStringLiteral("settings")); settings.isObject()) {
            const QJsonObject so = settings.toObject();
            r.settings = FolderSettings{so.value(QStringLiteral("year")).toInt(), so.value(QStringLiteral("client")).toString(), true};
        }
        out.push_back(std::move(r));
    }
    std::sort(out.begin(), out.end(), [](const RecoveryRecord &a, const RecoveryRecord &b) { return a.written > b.written; });
    return out;
}

void RecoveryCopies::remove(const RecoveryRecord &record) const
{
    // Only what lies in the root is ever removed.
    if (QFileInfo(record.path).absolutePath() == QFileInfo(root_).absoluteFilePath())
        QDir(record.path).removeRecursively();
}

bool RecoveryCopies::apply(Document &doc, const RecoveryRecord &record) const
{
    if (!doc.isLoaded())
        return false;
    struct Read
    {
        Tfiler *filer;
        QByteArray bytes;
    };
    std::vector<Read> reads;
    const std::vector<Table *> saved = doc.savedTables();
    // In the order a folder is read: the schedule before the serial numbers under its rows.
    for (const StoredTable &stored : doc.tables().storedTables()) {
        if (std::find(saved.begin(), saved.end(), stored.table) == saved.end())
            continue;
        Tfiler *f = doc.filerOf(*stored.table);
        if (!f)
            return false;
        QFile file(QDir(record.path).filePath(QFileInfo(f->path()).fileName()));
        // A copy made before an optional table was kept leaves that table as the folder has it.
        if (stored.optional && !file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly))
            return false;
        reads.push_back({f, file.readAll()});
        if (file.error() != QFile::NoError)
            return false;
    }
    {
        Loading loading(doc);
        for (Read &r : reads) {
            // A file the folder's own load could not read whole is still never replaced.
            const bool mayOverwrite = r.filer->mayOverwrite();
            r.filer->readBytes(r.bytes, &doc.loadReport());
            r.filer->setMayOverwrite(mayOverwrite);
            // The file as loaded now is what the changes were made on unless someone saved it
            // meanwhile; then the next save compares with the older file and asks.
            const auto base = record.base.find(QFileInfo(r.filer->path()).fileName());
            if (base != record.base.end() && !sameSizeAndTime(base->second, r.filer->stamp()))
                r.filer->setStamp(base->second);
        }
    }
    if (record.settings) {
        doc.setSettings(*record.settings);
        const auto base = record.base.find(QStringLiteral("config.ini"));
        if (base != record.base.end() && !sameSizeAndTime(base->second, doc.settingsStamp()))
            doc.setSettingsStamp(base->second);
    }
    doc.history().clear(false);
    doc.setModified(true);
    return true;
}

void RecoveryCopies::keepAndRelease(Document &doc, DocumentCommands &commands, const QDateTime &now)
{
    QString error;
    try {
        if (!write(doc, now, &error))
            qWarning("%s", qUtf8Printable(QStringLiteral("Несохранённые изменения не сохранены в резервной копии: ") + error));
    } catch (...) {
        qWarning("Несохранённые изменения не сохранены в резервной копии");
    }
    doc.lock().release();
    try {
        commands.writeSettings();
    } catch (...) {
    }
}

bool RecoveryCopies::offer(DocumentCommands &commands, Document &doc)
{
    const std::vector<RecoveryRecord> copies = list();
    if (copies.empty())
        return false;
    const RecoveryRecord &r = copies.front();
    const QString folder = QDir::toNativeSeparators(r.folder);
    const MessageButton answer = doc.desktop().message(Message{
        QStringLiteral("Восстановить несохранённые изменения папки «%1» от %2?\n\nПрограмма была завершена, "
                       "не сохранив их; они сохранены в резервной копии. Если не восстанавливать, копия будет удалена.")
            .arg(folder, r.written.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))),
        QStringLiteral("Восстановление"), MessageButton::Yes | MessageButton::No, MessageButton::Yes,
        MessageIcon::Question, true,
        {{MessageButton::Yes, QStringLiteral("Восстановить")}, {MessageButton::No, QStringLiteral("Не восстанавливать")}}});
    if (answer != MessageButton::Yes) {
        remove(r);
        return false;
    }
    if (!commands.openRecent(r.folder)) {
        doc.desktop().message(Message{
            QStringLiteral("Папка «%1» не открыта. Несохранённые изменения остаются в резервной копии и будут "
                           "предложены при следующем запуске.").arg(folder),
            QString(), MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning, true});
        return false;
    }
    if (!apply(doc, r)) {
        doc.desktop().message(Message{
            QStringLiteral("Резервная копия «%1» не прочитана. Она оставлена на месте.").arg(QDir::toNativeSeparators(r.path)),
            QString(), MessageButton::Ok, MessageButton::Ok, MessageIcon::Error, true});
        return true;
    }
    remove(r);
    return true;
}

} // namespace tabulon
