#pragma once
// The export filters of the report engine.
#include "exportfilter.h"

namespace tabulon::report {

// Pages as they print.
class PdfExportFilter : public ExportFilter
{
public:
    QString key() const override { return QStringLiteral("pdf"); }
    QString title() const override { return QStringLiteral("Документ PDF"); }
    QString extension() const override { return QStringLiteral("pdf"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
};

// Each row of boxes becomes a table row; widths scaled by scaleX (1.3 in the print dialog).
class RtfExportFilter : public ExportFilter
{
public:
    RtfExportFilter() { scaleX = 1.3; }
    QString key() const override { return QStringLiteral("rtf"); }
    QString title() const override { return QStringLiteral("Документ RTF"); }
    QString extension() const override { return QStringLiteral("rtf"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
};

// Delimited text (UTF-8 with a byte order mark): a line per row of boxes, a column per left edge.
class CsvExportFilter : public ExportFilter
{
public:
    QString key() const override { return QStringLiteral("csv"); }
    QString title() const override { return QStringLiteral("Текст CSV"); }
    QString extension() const override { return QStringLiteral("csv"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
    QChar delimiter = u';';
};

// One HTML page; each report page a table of fixed columns and rows (pagetable.h, htmlgrid.h)
// printed on a sheet of its own, in browsers and word processors alike.
class HtmlExportFilter : public ExportFilter
{
public:
    QString key() const override { return QStringLiteral("html"); }
    QString title() const override { return QStringLiteral("Страница HTML"); }
    QString extension() const override { return QStringLiteral("htm"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
};

// Plain text (UTF-8 with a byte order mark) laid out in character columns.
class TextExportFilter : public ExportFilter
{
public:
    QString key() const override { return QStringLiteral("txt"); }
    QString title() const override { return QStringLiteral("Текстовый файл"); }
    QString extension() const override { return QStringLiteral("txt"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
    double charWidth = 2.0; // mm per character column at scaleX 1
};

// The engine's own prepared-report file (preparedfile.h): the preview loads it again later.
class PreparedExportFilter : public ExportFilter
{
public:
    QString key() const override { return QStringLiteral("frp"); }
    QString title() const override { return QStringLiteral("Подготовленный отчет"); }
    QString extension() const override { return QStringLiteral("frp"); }
    void write(const PreparedReport &report, QIODevice &out) const override;
};

void writeAll(QIODevice &out, const QByteArray &data); // throws ReportError
// Writes every byte or fails; on failure out.errorString() holds the system's text.
bool writeWhole(QIODevice &out, QByteArrayView data);

} // namespace tabulon::report
