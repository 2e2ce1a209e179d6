#pragma once
// Turns the text of a table file (Windows-1251 bytes with line feeds, as FileTextDecoder gives
// them) into rows of a table: the first line names the columns, every further line is a row, each
// value ends with '|'. A row that cannot be stored is skipped and listed in the report with its
// line and reason; so are columns whose values would be lost because they name no field. Text
// that is no table at all (no header line, a header naming none of the table's columns, a long
// run of lines that are no rows) stops the reading: the caller treats it as a file not read whole.
#include "filetextdecoder.h"
#include "rowsteps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace memtable {
class Field;
class Table;
} // namespace memtable

namespace tabulon {

class LoadReport;

class TableFileReader
{
public:
    // header receives the names of the first line. unencodable, when given, lists the characters
    // the decoder could not convert (each stands as the byte 0x98); their rows are refused.
    TableFileReader(memtable::Table &table, QStringList &header, LoadReport *report, QString fileName,
                    const std::vector<FileTextDecoder::Unencodable> *unencodable = nullptr);

    // What each row takes besides the file's values; steps must outlive the reading.
    void setRowSteps(const RowSteps &steps) { steps_ = &steps; }

    void feed(QByteArrayView bytes);
    // The same for bytes whose delimiters were found already: ends holds the offset of every
    // '|' and line feed in them (findValueEnds).
    void feed(QByteArrayView bytes, const std::vector<quint32> &ends);
    // The end of the file: an unfinished last line is reported and never stored.
    void finish();
    // A read failed part way: no row may stay in insert state.
    void abandon();

    // Why the text is no file of this table, empty while it is one. Once set, whatever is fed is
    // ignored; the rows stored before stay. Complete after finish().
    const QString &notATable() const { return notATable_; }
    bool stopped() const { return !notATable_.isEmpty(); }

    // Longest value a line may hold, in bytes.
    static constexpr int kMaxValueBytes = 1023;
    // Lines in a row that hold text and give no row, after which a file is taken for junk: a
    // megabyte of junk costs no more than a screenful, and the user is told at once.
    static constexpr int kMaxJunkRun = 1000;

private:
    void takeValue(const char *p, qsizetype n);
    void appendValue(const char *p, qsizetype n);
    void clearValue()
    {
        valueSize_ = 0;
        direct_ = nullptr;
    }
    void problem(const QString &reason);
    void cancelRow();
    void skipRow(const QString &reason);
    void delimiter();
    void endOfLine();
    void mapColumns();
    void headerRead();
    // A data line is over: stored tells whether it became a row (or was refused only for a key
    // an earlier row holds).
    void lineDone(bool stored);
    void stop(const QString &why);
    // The first character of the current line that has no Windows-1251 byte, or 0.
    char32_t unencodableOnLine();

    memtable::Table &table_;
    QStringList &header_;
    LoadReport *report_;
    QString fileName_;
    const std::vector<FileTextDecoder::Unencodable> *unencodable_;
    size_t nextUnencodable_ = 0;
    // The value being read, up to the limit: where it lies in the bytes fed (direct_), or, when
    // those bytes ended inside it, gathered here with memcpy.
    char value_[kMaxValueBytes + 1];
    const char *direct_ = nullptr;
    qsizetype valueSize_ = 0;
    QByteArrayView value() const { return {direct_ ? direct_ : value_, valueSize_}; }
    std::vector<quint32> scratch_;
    std::vector<memtable::Field *> fields_;
    // The step that runs after each column's value is stored, or nullptr (parallel to fields_).
    std::vector<const std::function<void()> *> afterValue_;
    const RowSteps *steps_ = nullptr;
    qsizetype column_ = 0;
    int line_ = 1;
    int junkRun_ = 0;
    int junkFrom_ = 0;
    QString notATable_;
    bool headerMode_ = true;
    bool columnsKnown_ = false;
    bool rowOpen_ = false;
    bool skipLine_ = false;
    bool tooLong_ = false;
    bool sawText_ = false;
    bool lineHasText_ = false;
    bool unnamedReported_ = false;
};

} // namespace tabulon
