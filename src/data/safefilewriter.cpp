#include "safefilewriter.h"

#include <QDir>

namespace tabulon {

SafeFileWriter::SafeFileWriter(const QString &path, FileSystem &fs) : path_(path), fs_(fs) {}

SafeFileWriter::~SafeFileWriter() { SafeFileWriter::close(); }

bool SafeFileWriter::fail()
{
    // AtomicSave's text is the system's description, a line with the path, and, rarely, what was
    // done about old files; the path line goes, the rest stays.
    QStringList lines = save_ ? save_->error().split(u'\n') : QStringList();
    if (lines.size() > 1 && QDir::isAbsolutePath(QDir::fromNativeSeparators(lines[1])))
        lines.removeAt(1);
    setErrorString(lines.join(u'\n'));
    failed_ = true;
    return false;
}

bool SafeFileWriter::open(OpenMode mode)
{
    Q_ASSERT(!(mode & ReadOnly) && !(mode & Append));
    if (isOpen())
        return false;
    failed_ = false;
    save_.emplace(fs_);
    if (!save_->begin(path_)) {
        fail();
        save_.reset();
        return false;
    }
    // Qt's own buffer would only hide which write failed.
    return QIODevice::open(mode | WriteOnly | Unbuffered);
}

void SafeFileWriter::close()
{
    save_.reset(); // an uncommitted save removes its temporary file
    if (isOpen())
        QIODevice::close();
}

qint64 SafeFileWriter::writeData(const char *data, qint64 size)
{
    if (!save_ || !save_->write(QByteArrayView(data, size)))
        return fail(), -1;
    return size;
}

bool SafeFileWriter::commit()
{
    if (!isOpen() || !save_)
        return false;
    const bool ok = !failed_ && save_->end() && save_->commit();
    if (!ok)
        fail();
    close();
    return ok;
}

bool SafeFileWriter::save(const QString &path, QByteArrayView bytes, QString *error, FileSystem &fs)
{
    SafeFileWriter file(path, fs);
    if (file.open() && (bytes.isEmpty() || file.write(bytes.data(), bytes.size()) == bytes.size()) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace tabulon
