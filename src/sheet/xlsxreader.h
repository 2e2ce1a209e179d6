#pragma once
// An Office Open XML workbook (.xlsx): the workbook part for the sheets' names and the date
// system, its relationships for where each sheet lies, the shared strings, the number formats of
// the cell styles and the sheets themselves.
#include "numberformat.h"
#include "workbookreader.h"
#include "zipreader.h"

#include <QHash>

namespace tabulon::sheet {

class XlsxReader : public WorkbookReader
{
public:
    XlsxReader(QByteArray archive, const SheetLimits &limits);

    bool open(QString &error) override;
    QStringList sheetNames() const override { return names_; }
    std::optional<Sheet> readSheet(int index, QString &error) override;

    bool date1904() const { return date1904_; }

private:
    struct SharedString
    {
        QString text;
        int fullLength; // before it was cut to a cell's limit
    };

    std::optional<QByteArray> part(const QString &name, QString &error);
    bool readWorkbook(const QString &path, QString &error);
    bool readSharedStrings(const QString &path, QString &error);
    bool readStyles(const QString &path, QString &error);
    QHash<QString, QString> relationships(const QString &partPath, QString &error);
    bool readCell(QXmlStreamReader &xml, Sheet &sheet, int row, int column, QString &error);

    QByteArray archive_;
    SheetLimits limits_;
    ZipReader zip_;
    QStringList names_;
    QStringList paths_;
    bool date1904_ = false;
    std::vector<SharedString> strings_;
    std::vector<NumberFormat> styles_;
};

} // namespace tabulon::sheet
