#pragma once
// The text of one table file, handed over in blocks of whole lines with the place of every
// value's end already found. A big file is read ahead on a second thread: while the caller
// stores the rows of one block, the thread reads the next bytes, hashes them, turns them into
// Windows-1251 with line feeds and finds the delimiters in them. A small file is read the same
// way on the caller's thread.
#include "filestamp.h"
#include "filesystem.h"
#include "filetextdecoder.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace tabulon {

struct TextBlock
{
    // Whole lines, except in the last block of a file and when a line is longer than a read.
    QByteArray bytes;
    // The offset of every '|' and line feed in bytes, in order.
    std::vector<quint32> ends;
    // The characters without a Windows-1251 byte met since the block before (FileTextDecoder).
    std::vector<FileTextDecoder::Unencodable> unencodable;
};

// Appends the offset of every '|' and line feed in bytes to ends.
void findValueEnds(QByteArrayView bytes, std::vector<quint32> &ends);

class TableFileSource
{
public:
    // Reads file (size bytes, or -1 when unknown) through fs until its end; the caller closes it
    // once next() returned false.
    TableFileSource(FileSystem &fs, FileSystem::Handle file, qint64 size);
    // Stops reading ahead and waits for the thread.
    ~TableFileSource();
    TableFileSource(const TableFileSource &) = delete;
    TableFileSource &operator=(const TableFileSource &) = delete;

    // Fills block with the next lines (what block held is reused); false once the file was read
    // to its end or a read failed.
    bool next(TextBlock &block);

    // Known once next() returned false.
    bool failed() const;
    const QString &error() const;
    // The hash of the file's bytes as they lie on disk.
    quint64 hash() const;
    const FileTextDecoder &decoder() const;

    // Files from this size on are read on a second thread, in reads of chunk bytes (a test makes
    // both small to read small files the way big ones are read). Gives the previous values.
    struct Tuning
    {
        qint64 threadFrom;
        qint64 chunk;
    };
    static Tuning setTuning(Tuning tuning);

private:
    class Reader;
    class Thread;
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Thread> thread_;
};

} // namespace tabulon
