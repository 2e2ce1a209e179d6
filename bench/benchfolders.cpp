/*
 * Generates the benchmark data folders by running the generator into one temporary directory per
 * process, and keeps each folder, and each document loaded from it, in function-local static maps
 * keyed by the schedule row count. sharedDocument() calls folder() and then loadFolder(), so a
 * size is generated and loaded at most once per run. The other functions measure sizes: bytes on
 * disk, bytes held by tables, and the process's resident memory. Failing to make the temp dir or
 * to run the generator ends the process with status 2.
 */
#include "benchfolders.h"

#include "data/documentview.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <malloc.h>
#include <unistd.h>

namespace bench {

namespace {

QTemporaryDir &runDir()
{
    // Made on the first call only; QTemporaryDir replaces the XXXXXX with random characters and by
    // default removes the directory when the static is destroyed at exit.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tabulon-bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "tabulon-bench: no temp dir: %s\n", qPrintable(dir.errorString()));
        std::exit(2);
    }
    return dir;
}

// Counts only files directly in path, since the iterator is not given the Subdirectories flag.
// scheduleBytes must not be null; it gets the share of the two files that save() writes.
std::int64_t folderBytes(const QString &path, std::int64_t *scheduleBytes)
{
    std::int64_t total = 0;
    *scheduleBytes = 0;
    QDirIterator it(path, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        total += info.size();
        if (info.fileName() == u"schedule.txt" || info.fileName() == u"vendor_numbers.txt")
            *scheduleBytes += info.size();
    }
    return total;
}

} // namespace

const Folder &folder(int scheduleRows)
{
    // Nodes of a std::map stay put on insertion, so references returned from here remain valid
    // until exit.
    static std::map<int, Folder> made;
    auto it = made.find(scheduleRows);
    if (it != made.end())
        return it->second;

    Folder f;
    f.scheduleRows = scheduleRows;
    // For example, 10000 rows ask for 10000 * 5 = 50000 serial numbers.
    f.serials = scheduleRows * kSerialsPerRow;
    f.path = runDir().filePath(QStringLiteral("data-%1").arg(scheduleRows));
    QProcess gen;
    // The generator's error output goes to ours, so its own message is seen before the exit below.
    gen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gen.start(QStringLiteral(TABULON_GEN_PATH),
              {f.path, QStringLiteral("--schedule"), QString::number(f.scheduleRows),
               QStringLiteral("--serials"), QString::number(f.serials)});
    // The -1 timeout waits as long as the generator runs; the call returns false when it never
    // started.
    if (!gen.waitForFinished(-1) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0) {
        std::fprintf(stderr, "tabulon-bench: %s failed: %s\n", TABULON_GEN_PATH,
                     qPrintable(gen.errorString()));
        std::exit(2);
    }
    f.diskBytes = folderBytes(f.path, &f.scheduleBytes);
    return made.emplace(scheduleRows, f).first->second;
}

QString scratchFolder(const QString &name)
{
    const QString path = runDir().filePath(name);
    // Every call empties the folder: it is removed with its contents and made again.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}


std::unique_ptr<Loaded> loadFolder(const Folder &f)
{
    auto loaded = std::make_unique<Loaded>();
    loaded->doc = std::make_unique<tabulon::ScheduleDocument>(loaded->desktop);
    loaded->doc->setFolder(f.path);
    tabulon::SilentDocumentView view;
    // The silent view lets the load run with no window; messages the document shows end up in
    // desktop.shown.
    loaded->doc->load(view);

    tabulon::TableSet &t = loaded->doc->tables();
    // Only the first problem found is kept: skipped rows (report cut to 300 characters), then a
    // shown message, then wrong row counts.
    if (!loaded->doc->loadReport().isEmpty())
        loaded->problem = QStringLiteral("load skipped rows: ") + loaded->doc->loadReport().text().left(300);
    else if (!loaded->desktop.shown.isEmpty())
        loaded->problem = QStringLiteral("load showed a message: ") + loaded->desktop.shown.last();
    else if (t.tSchedule.totalRowCount() != f.scheduleRows || t.tVendorNumbers.totalRowCount() != f.serials)
        loaded->problem = QStringLiteral("loaded %1 schedule rows and %2 serial numbers, expected %3 and %4")
                              .arg(t.tSchedule.totalRowCount())
                              .arg(t.tVendorNumbers.totalRowCount())
                              .arg(f.scheduleRows)
                              .arg(f.serials);
    return loaded;
}

Loaded &sharedDocument(int scheduleRows)
{
    static std::map<int, std::unique_ptr<Loaded>> docs;
    // operator[] inserts an empty slot the first time, which the load below fills.
    auto &slot = docs[scheduleRows];
    if (!slot)
        slot = loadFolder(folder(scheduleRows));
    return *slot;
}

std::int64_t filesBytes(const QString &path)
{
    std::int64_t unused;
    return folderBytes(path, &unused);
}

std::size_t tableBytes(tabulon::TableSet &tables)
{
    std::size_t n = 0;
    // Tables attached to another are left out, as their rows are counted with the table that owns
    // them.
    for (memtable::Table *t : tables.allTables())
        if (!t->attachedTo())
            n += t->memoryBytes();
    return n;
}

std::int64_t residentBytes()
{
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    // The second field of statm is the resident size in pages; 0 when the file cannot be opened or
    // both numbers are not read.
    return got == 2 ? std::int64_t(resident) * sysconf(_SC_PAGESIZE) : 0;
}

// Argument 0 asks glibc to keep no extra free space at the top of the heap.
void trimHeap() { malloc_trim(0); }

} // namespace bench
