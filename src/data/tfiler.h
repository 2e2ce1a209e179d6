#pragma once
// Binds one stored table to one pipe-delimited Windows-1251 text file: reads the file into the
// table and writes the table into a file.
//
// Format: every value is followed by '|', every line ends with a line feed; the first line names
// the data fields. Reading matches columns to fields by name. Rows that cannot be stored are
// skipped and, when a report is given, listed there with their line and reason. A file in UTF-8 or
// UTF-16, or with lines ending in a carriage return, is read as what it is and reported; it is
// written back as Windows-1251 with line feeds.
#include "filestamp.h"
#include "rowsteps.h"
#include "tablefilereader.h"

#include <QString>
#include <QStringList>

namespace memtable {
class Table;
}

namespace tabulon {

class AtomicSave;
class Desktop;
class FileSystem;
class LoadReport;

class Tfiler
{
public:
    Tfiler(QString path, memtable::Table &table, Desktop &desktop);
    // Closes the table, which empties it.
    ~Tfiler();
    Tfiler(const Tfiler &) = delete;
    Tfiler &operator=(const Tfiler &) = delete;

    const QString &path() const { return path_; }
    void setPath(const QString &path) { path_ = path; }
    memtable::Table &table() const { return table_; }
    const QStringList &headerNames() const { return header_; }
    // The files are reached through fs (tests put one there that fails on purpose).
    void setFileSystem(FileSystem &fs) { fs_ = &fs; }
    // What each row read takes besides the file's values (the rules' load steps).
    void setRowSteps(RowSteps steps) { steps_ = std::move(steps); }

    // Empties the table and fills it from the file. True when the file was read to its end or
    // does not exist; false when it could not be opened or read, or holds no table (empty, no
    // header, junk): the failure has been shown and is in the report, and the file may not be
    // overwritten.
    bool read(LoadReport *report = nullptr);
    // Empties the table and fills it from the bytes of a file, as read() does.
    bool readBytes(QByteArrayView bytes, LoadReport *report = nullptr);
    // Whether writing the table over its file loses nothing the file holds: true once the file
    // was read to its end, did not exist, or was written from the table. A table that was not
    // read whole must never replace its file.
    bool mayOverwrite() const { return mayOverwrite_; }
    void setMayOverwrite(bool on) { mayOverwrite_ = on; }

    // Writes every row of the table into path, which becomes this object's path. The file is
    // replaced only once it was written whole; on failure the old file stays and the failure is
    // shown. A pending edit of the table is posted first; if that fails, its error propagates
    // and no file is touched.
    bool write(const QString &path);
    // Writes every row into the temporary file of path within save (a pending edit posted
    // first); save.commit() puts it in place. False when a write failed (save.error() says why).
    bool writeInto(AtomicSave &save, const QString &path);

    // The file as it was read or last written from the table.
    const FileStamp &stamp() const { return stamp_; }
    void setStamp(const FileStamp &stamp) { stamp_ = stamp; }
    // The hash of what the last writeInto() wrote.
    quint64 writtenHash() const { return writtenHash_; }

    // Longest value a line may hold, in bytes.
    static constexpr int kMaxValueBytes = TableFileReader::kMaxValueBytes;

private:
    void reportEncoding(const FileTextDecoder &decoder, LoadReport *report) const;
    // Shows why the file was not read, lists it in the report and keeps it from being replaced.
    bool notRead(const QString &why, LoadReport *report);
    bool readEnd(TableFileReader &reader, const FileTextDecoder &decoder, LoadReport *report);

    QString path_;
    memtable::Table &table_;
    Desktop &desktop_;
    FileSystem *fs_;
    RowSteps steps_;
    QStringList header_;
    bool mayOverwrite_ = false;
    FileStamp stamp_;
    quint64 writtenHash_ = 0;
};

} // namespace tabulon
