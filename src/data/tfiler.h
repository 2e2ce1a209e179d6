#pragma once
// Binds one stored table to one pipe-delimited Windows-1251 text file: reads the file into the
// table and writes the table into a file.
//
// Format: every value is followed by '|', every line ends with a line feed; the first line names
// the data fields. Reading matches columns to fields by name. Rows that cannot be stored are
// skipped and, when a report is given, listed there with their line and reason.
#include <QString>
#include <QStringList>

namespace memtable {
class Table;
}

namespace tabulon {

class Desktop;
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
    memtable::Table &table() const { return table_; }
    const QStringList &headerNames() const { return header_; }

    // Empties the table and fills it from the file. True when the file was read to its end or
    // does not exist; false when it could not be opened or read (the failure has been shown).
    bool read(LoadReport *report = nullptr);

    // Writes every row of the table into path, which becomes this object's path. The file is
    // replaced only once it was written whole; on failure the old file stays and the failure is
    // shown. A pending edit of the table is posted first; if that fails, its error propagates
    // and no file is touched.
    bool write(const QString &path);

    // Longest value a line may hold, in bytes.
    static constexpr int kMaxValueBytes = 1023;

private:
    QString path_;
    memtable::Table &table_;
    Desktop &desktop_;
    QStringList header_;
};

} // namespace tabulon
