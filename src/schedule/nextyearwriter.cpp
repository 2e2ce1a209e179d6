#include "nextyearwriter.h"

#include "data/desktop.h"
#include "data/document.h"
#include "data/filesystem.h"
#include "memtable/rowstore.h"
#include "nextyearplan.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

using memtable::Field;
using memtable::RowId;
using memtable::Table;

namespace {

bool samePlace(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo ia(a), ib(b);
    if (QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath()))
        return true;
    const QString ca = ia.canonicalFilePath();
    return !ca.isEmpty() && ca == ib.canonicalFilePath();
}

// A table read-write for a scope (the catalogues are read-only to the user, not to a copy).
struct Writable
{
    explicit Writable(Table &t) : t(t), was(t.readOnly()) { t.setReadOnly(false); }
    ~Writable() { t.setReadOnly(was); }
    Table &t;
    bool was;
};

// Inserts a row into to with the stored values of row id of from (the tables have one definition);
// change sets what the new row takes differently.
void copyRow(Table &from, RowId id, Table &to, const std::function<void(Table &)> &change = {})
{
    to.insertFromFile();
    try {
        for (int i = 0; i < from.fieldCount(); ++i)
            if (from.field(i).isStored())
                to.field(i).setValue(from.valueOf(id, from.field(i)));
        if (change)
            change(to);
        to.post();
    } catch (...) {
        to.cancel();
        throw;
    }
}

void copyTable(Table &from, Table &to)
{
    Writable w(to);
    for (RowId id : from.store().naturalOrder())
        copyRow(from, id, to);
}

} // namespace

QString nextYearTargetProblem(const QString &target, const QString &loadedFolder, bool lockTaken)
{
    if (target.isEmpty())
        return QStringLiteral("Не указана папка для графика на следующий год.");
    const QString shown = QDir::toNativeSeparators(target);
    if (samePlace(target, loadedFolder))
        return QStringLiteral("«%1» — папка этого графика. График на следующий год записывается в другую, "
                              "пустую папку.").arg(shown);
    const QFileInfo info(target);
    if (!info.exists())
        return {};
    if (!info.isDir())
        return QStringLiteral("«%1» — не папка.").arg(shown);
    QStringList entries =
        QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (lockTaken)
        entries.removeOne(FolderLock::fileName());
    if (entries.isEmpty())
        return {};
    QStringList some = entries.mid(0, 3);
    if (entries.size() > 3)
        some << QStringLiteral("…");
    return QStringLiteral("Папка «%1» не пуста (%2). График на следующий год записывается в пустую папку, "
                          "чтобы не смешать его с другими файлами.").arg(shown, some.join(QStringLiteral(", ")));
}

bool writeNextYear(TableSet &source, const NextYearPlan &plan, const QString &target, Desktop &desktop, FileSystem *fs)
{
    const QString folder = QFileInfo(target).absoluteFilePath();
    const bool created = !QFileInfo::exists(folder);
    if (created && !QDir().mkpath(folder)) {
        desktop.showSystemError(QStringLiteral("Не удалось создать папку\n") + QDir::toNativeSeparators(folder));
        return false;
    }
    // Whatever fails, a folder made here does not stay behind empty.
    struct MadeFolder
    {
        QString path;
        bool keep = false;
        ~MadeFolder()
        {
            if (!path.isEmpty() && !keep)
                QDir().rmdir(path);
        }
    } made{created ? folder : QString()};
    bool ok = false;
    {
        Document next(desktop);
        if (fs)
            next.setFileSystem(*fs);
        TableSet &t = next.tables();
        for (const StoredTable &stored : source.storedTables())
            if (stored.table != &source.tSchedule && stored.table != &source.tVendorNumbers)
                copyTable(*stored.table, *t.tableByName(stored.table->name()));

        Table &setup = t.tSetup;
        setup.insert();
        setup.fieldByName(u"year").setAsInteger(plan.toYear);
        setup.fieldByName(u"client_name").setAsString(plan.client);
        setup.post();

        t.tSchedule.open();
        t.tVendorNumbers.open();
        Table &s = source.tSchedule;
        for (const PlannedRow &r : plan.rows)
            copyRow(s, r.sources.front(), t.tSchedule, [&r](Table &to) {
                to.fieldByName(u"schedule_month").setAsInteger(r.month);
                to.fieldByName(u"schedule_year").setAsInteger(r.year);
                to.fieldByName(u"verification_last_date").setAsDate(r.lastDate);
                to.fieldByName(u"count_perfect").setAsInteger(r.countPerfect);
                to.fieldByName(u"count_defective").setValue(r.countDefective);
                to.fieldByName(u"notes").setAsString(r.notes);
            });
        for (const PlannedSerial &p : plan.serials)
            copyRow(source.tVendorNumbers, p.source, t.tVendorNumbers,
                    [&p](Table &to) { to.fieldByName(u"schedule_month").setAsInteger(p.month); });

        // The document writes its tables through Save As, the one writer of every save.
        next.bindNewFolder(folder);
        ok = next.saveAs(folder);
    }
    made.keep = ok;
    return ok;
}

} // namespace tabulon
