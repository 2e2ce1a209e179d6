/*
 * Opens a client's workbook: reads the whole file into memory, then picks a format reader from the
 * bytes first and the suffix second, and lets that reader list the sheets. The chosen
 * WorkbookReader is owned here and takes over the bytes; sheetNames and readSheet forward to it.
 * Failures while opening go through fail, which puts the file name in front of the message and
 * drops the reader. A failed readSheet sets the same kind of message but keeps the reader.
 */
#include "sheetfile.h"

#include "csvreader.h"
#include "odsreader.h"
#include "xlsxreader.h"
#include "zipreader.h"

#include <QFile>
#include <QFileInfo>

namespace tabulon::sheet {

namespace {

// An OLE compound file: an old .xls, or an .xlsx a password encrypted.
bool isCompoundFile(QByteArrayView head)
{
    // Compares the first eight bytes with the compound-file signature; a shorter head never
    // matches.
    return head.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

} // namespace

SheetFile::SheetFile() = default;
SheetFile::SheetFile(SheetFile &&) noexcept = default;
SheetFile &SheetFile::operator=(SheetFile &&) noexcept = default;
SheetFile::~SheetFile() = default;

bool SheetFile::fail(const QString &problem)
{
    // Dropping the reader keeps ok() false and makes sheetNames and readSheet return nothing
    // afterwards.
    error_ = QStringLiteral("Файл «%1»: %2.").arg(QFileInfo(path_).fileName(), problem);
    reader_.reset();
    return false;
}

bool SheetFile::open(const QString &path, const SheetReadOptions &options)
{
    // Every field is reset first, so a SheetFile reused after a failure starts with no leftover
    // state.
    path_ = path;
    error_.clear();
    reader_.reset();
    format_ = Format::Unknown;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.exists() ? QStringLiteral("не удалось открыть (%1)").arg(file.errorString())
                                  : QStringLiteral("файл не найден"));
    // The size is checked before readAll, so a file over the limit is never loaded. The message
    // gives the limit in megabytes: shifting the default 100 << 20 right by 20 bits shows 100.
    if (file.size() > options.limits.maxFileBytes)
        return fail(QStringLiteral("файл больше %1 МБ — это не похоже на список приборов").arg(options.limits.maxFileBytes >> 20));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("не удалось прочитать (%1)").arg(file.errorString()));
    file.close();

    const QString suffix = QFileInfo(path).suffix().toLower();
    // A compound file with a ZIP-based suffix is reported as a password-encrypted workbook; any
    // other compound file is reported as an old .xls.
    if (isCompoundFile(bytes)) {
        if (suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods")
            return fail(QStringLiteral("файл зашифрован паролем; снимите пароль в программе, где файл создан, и сохраните его снова"));
        return fail(QStringLiteral("это книга старого формата Excel (.xls); сохраните её как .xlsx или .ods"));
    }
    if (ZipReader::looksLikeZip(bytes)) {
        // Which of the two the archive is its content says, whatever the file is called: an
        // OpenDocument file begins with its mimetype, or at least has content.xml and no
        // [Content_Types].xml.
        bool ods = bytes.mid(30, 8) == "mimetype" && bytes.mid(38, 46).contains("opendocument.spreadsheet");
        // The quick test compares bytes at fixed offsets. Only when it fails does a probe with the
        // same limits open the archive and look up its entries. If the probe cannot open it, ods
        // stays false and XlsxReader::open reports the archive's own problem.
        if (ZipReader probe(options.limits); !ods && probe.open(bytes))
            ods = probe.find(QStringLiteral("content.xml")) && !probe.find(QStringLiteral("[Content_Types].xml"));
        if (ods) {
            format_ = Format::Ods;
            // The bytes are moved into the reader, so this buffer is empty from here on.
            reader_ = std::make_unique<OdsReader>(std::move(bytes), options.limits);
        } else {
            format_ = Format::Xlsx;
            reader_ = std::make_unique<XlsxReader>(std::move(bytes), options.limits);
        }
    } else if (suffix == u"xlsx" || suffix == u"ods" || suffix == u"xlsm") {
        // Reached only for content that is neither ZIP nor a compound file but carries a ZIP-based
        // suffix.
        return fail(QStringLiteral("файл повреждён (это не архив ZIP, каким должен быть файл .%1)").arg(suffix));
    } else if (suffix == u"xls") {
        return fail(QStringLiteral("файл .xls не распознан; сохраните его как .xlsx или .ods"));
    } else {
        // Anything that is neither ZIP nor a compound file and has no spreadsheet suffix is read
        // as delimited text. The file's base name and the separator option are passed to
        // CsvReader.
        format_ = Format::Csv;
        reader_ = std::make_unique<CsvReader>(std::move(bytes), QFileInfo(path).completeBaseName(), options.limits,
                                              options.csvSeparator);
    }
    QString problem;
    // A reader that fails to list its sheets is reported through fail with the file name in front.
    if (!reader_->open(problem))
        return fail(problem);
    return true;
}

QStringList SheetFile::sheetNames() const
{
    return reader_ ? reader_->sheetNames() : QStringList();
}

std::optional<Sheet> SheetFile::readSheet(int index)
{
    if (!reader_)
        return std::nullopt;
    QString problem;
    auto sheet = reader_->readSheet(index, problem);
    // A failed sheet keeps the reader, so other sheets can still be read. error() holds the
    // message until a later readSheet succeeds and clears it.
    if (!sheet) {
        error_ = QStringLiteral("Файл «%1»: %2.").arg(QFileInfo(path_).fileName(), problem);
        return std::nullopt;
    }
    error_.clear();
    return sheet;
}

SheetFile readWorkbook(const QString &path, const SheetReadOptions &options)
{
    SheetFile file;
    // The result of open is not needed here: the caller checks ok() and error() on the returned
    // object.
    file.open(path, options);
    return file;
}

} // namespace tabulon::sheet
