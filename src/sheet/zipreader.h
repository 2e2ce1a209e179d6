#pragma once
// Reads the entries of a ZIP archive held in memory (.xlsx and .ods are ZIP files): the central
// directory, stored and deflated entries, checked by their CRC. ZIP64 and encrypted entries are
// refused. Every entry inflated counts against one budget, so that a small archive cannot unpack
// into gigabytes.
#include "sheetlimits.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tabulon::sheet {

class ZipReader
{
public:
    struct Entry
    {
        QString name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint32 compressedSize = 0;
        quint32 size = 0;
        quint32 localOffset = 0;
    };

    explicit ZipReader(SheetLimits limits = {}) : limits_(limits) {}

    // Reads the central directory of archive. On failure error() says why, in Russian.
    bool open(QByteArray archive);
    const std::vector<Entry> &entries() const { return entries_; }
    // The entry of that name; the case of the letters decides only when two names differ in it.
    const Entry *find(const QString &name) const;
    // The inflated content of the entry, or nothing with error() set.
    std::optional<QByteArray> read(const QString &name);
    std::optional<QByteArray> read(const Entry &entry);

    QString error() const { return error_; }
    qint64 inflatedBytes() const { return inflated_; }

    // Whether bytes start as a ZIP archive does.
    static bool looksLikeZip(QByteArrayView bytes);

private:
    bool fail(const QString &message);

    SheetLimits limits_;
    QByteArray archive_;
    std::vector<Entry> entries_;
    qint64 inflated_ = 0;
    QString error_;
};

} // namespace tabulon::sheet
