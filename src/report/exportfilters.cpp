/*
 * Lists the engine's export filters in one place and finds them by key; every call builds new
 * filter objects, so options set on one returned filter never reach another.
 */
#include "exportfilters.h"

#include "exporters.h"

namespace tabulon::report {

std::vector<std::unique_ptr<ExportFilter>> ExportFilters::all()
{
    std::vector<std::unique_ptr<ExportFilter>> out;
    out.push_back(std::make_unique<RtfExportFilter>());
    out.push_back(std::make_unique<CsvExportFilter>());
    out.push_back(std::make_unique<HtmlExportFilter>());
    out.push_back(std::make_unique<TextExportFilter>());
    out.push_back(std::make_unique<PdfExportFilter>());
    out.push_back(std::make_unique<PreparedExportFilter>());
    return out;
}

std::unique_ptr<ExportFilter> ExportFilters::create(QStringView key)
{
    // The key is matched case-insensitively, so "PDF" finds the PDF filter; the matching one is
    // moved out and the rest are destroyed with the temporary vector.
    for (auto &f : all())
        if (key.compare(f->key(), Qt::CaseInsensitive) == 0)
            return std::move(f);
    return nullptr;
}

QStringList ExportFilters::keys()
{
    QStringList out;
    for (const auto &f : all())
        out << f->key();
    return out;
}

} // namespace tabulon::report
