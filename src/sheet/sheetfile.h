#pragma once
// A client's spreadsheet opened for reading: .xlsx, .ods, .csv or .txt, told apart by what the
// file holds more than by its name. Every problem ends in one Russian message that names the file:
//
//     SheetFile file = readWorkbook(path);
//     if (!file.ok()) { show(file.error()); return; }
//     for (int i = 0; i < file.sheetNames().size(); ++i)
//         if (auto sheet = file.readSheet(i)) ... else show(file.error());
#include "sheet.h"
#include "sheetlimits.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace tabulon::sheet {

class WorkbookReader;

struct SheetReadOptions
{
    SheetLimits limits;
    // For text files: the field separator, or null to find it.
    QChar csvSeparator;
};

class SheetFile
{
public:
    enum class Format { Unknown, Xlsx, Ods, Csv };

    SheetFile();
    SheetFile(SheetFile &&) noexcept;
    SheetFile &operator=(SheetFile &&) noexcept;
    ~SheetFile();

    // Opens path and reads what is needed to list its sheets.
    bool open(const QString &path, const SheetReadOptions &options = {});

    bool ok() const { return error_.isEmpty() && reader_ != nullptr; }
    Format format() const { return format_; }
    QString path() const { return path_; }
    QStringList sheetNames() const;
    // The sheet of that index (from 0), or nothing with error() set.
    std::optional<Sheet> readSheet(int index);
    // «Файл «клиент.xlsx»: ...», or empty.
    QString error() const { return error_; }

private:
    bool fail(const QString &problem);

    QString path_;
    Format format_ = Format::Unknown;
    std::unique_ptr<WorkbookReader> reader_;
    QString error_;
};

SheetFile readWorkbook(const QString &path, const SheetReadOptions &options = {});

} // namespace tabulon::sheet
