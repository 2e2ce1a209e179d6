#pragma once
// The one place where the engine's export filters and page renderers are registered.
#include "exportfilter.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace tabulon::report {

class ExportFilters
{
public:
    // A fresh filter of each kind with its default options, in the order the print dialog offers
    // them: RTF, delimited text ("MS Excel"), HTML, plain text, then PDF and the engine's own
    // prepared-report file.
    static std::vector<std::unique_ptr<ExportFilter>> all();
    // A fresh filter by key (pdf, rtf, csv, html, txt, frp); nullptr for an unknown key.
    static std::unique_ptr<ExportFilter> create(QStringView key);
    static QStringList keys();
};

} // namespace tabulon::report
