#pragma once
// Writes a ZIP archive in memory: what an .xlsx or .ods file is. Entries are deflated (or stored,
// for the "mimetype" entry an .ods must begin with), names in UTF-8. The caller saves the bytes
// through the program's safe writer.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace tabulon::sheet {

class ZipWriter
{
public:
    enum class Method { Stored, Deflated };

    // Every entry carries stamp as its modification time (local time, two-second steps).
    explicit ZipWriter(const QDateTime &stamp = QDateTime::currentDateTime());

    void add(const QString &name, QByteArrayView data, Method method = Method::Deflated);
    // The archive: the entries added, then the central directory.
    QByteArray finish();

private:
    struct Written
    {
        QByteArray name;
        quint16 method;
        quint32 crc;
        quint32 compressedSize;
        quint32 size;
        quint32 localOffset;
    };

    QByteArray out_;
    std::vector<Written> written_;
    quint16 dosTime_ = 0;
    quint16 dosDate_ = 0;
};

} // namespace tabulon::sheet
