#pragma once
// A text table (.csv, .txt) as one sheet. The separator is the one of ';', ',' and tab that
// splits the first lines into the same number of fields; fields in double quotes may hold the
// separator, doubled quotes and line breaks. The encoding is found as for the program's own text
// files (Windows-1251, UTF-8, UTF-16). Numbers (with a decimal comma or point) and dates
// (dd.mm.yyyy, dd.mm.yy) become numbers and dates; the text shown stays as written, so a serial
// number keeps its leading zeros.
#include "workbookreader.h"

namespace tabulon::sheet {

class CsvReader : public WorkbookReader
{
public:
    // separator: null to find it.
    CsvReader(QByteArray bytes, QString sheetName, const SheetLimits &limits, QChar separator = QChar());

    bool open(QString &error) override;
    QStringList sheetNames() const override { return {sheet_.name}; }
    std::optional<Sheet> readSheet(int index, QString &error) override;

    QChar separator() const { return separator_; }

    // The text of bytes in the encoding they were found to have.
    static QString decode(const QByteArray &bytes);
    // The separator the first lines of text agree on.
    static QChar findSeparator(QStringView text);
    // A field's value: a number, a date or the text itself; shown as written.
    static SheetCell typedCell(const QString &text);

private:
    QByteArray bytes_;
    SheetLimits limits_;
    QChar separator_;
    Sheet sheet_;
};

} // namespace tabulon::sheet
