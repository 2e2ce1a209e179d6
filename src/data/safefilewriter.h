#pragma once
// A file a user keeps (a template, an export, a workbook), written as a device through AtomicSave:
// the old file is replaced only when commit() succeeds, and a writer that is closed or destroyed
// without it leaves the old file as it was and no temporary file. The first failure sticks: every
// later write fails, and errorString() holds the system's text.
#include "atomicsave.h"

#include <QIODevice>
#include <optional>

namespace tabulon {

class SafeFileWriter : public QIODevice
{
public:
    explicit SafeFileWriter(const QString &path, FileSystem &fs = FileSystem::native());
    ~SafeFileWriter() override;

    // Write-only; starts the temporary file beside the target.
    bool open(OpenMode mode = WriteOnly) override;
    // Without commit() the written bytes are thrown away.
    void close() override;
    bool isSequential() const override { return true; }

    // Puts the whole file in place; false when anything since open() failed.
    bool commit();
    // Whether a call since open() failed.
    bool failed() const { return failed_; }
    const QString &path() const { return path_; }

    // The whole file at once; false with the system's text in error (when given).
    static bool save(const QString &path, QByteArrayView bytes, QString *error = nullptr,
                     FileSystem &fs = FileSystem::native());

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    // The save's failure as the messages quote it: they name the file themselves.
    bool fail();

    QString path_;
    FileSystem &fs_;
    std::optional<AtomicSave> save_;
    bool failed_ = false;
};

} // namespace tabulon
