#pragma once
// An export filter writes a prepared report into a file of one format. The filters are
// registered in one place (exportfilters.h); the report engine's ExportTo takes any of them.
#include "prepared.h"

#include <QIODevice>
#include <QString>

namespace tabulon::report {

class ExportFilter
{
public:
    virtual ~ExportFilter() = default;
    virtual QString key() const = 0;       // "rtf", "csv", "html", "txt", "pdf"
    virtual QString title() const = 0;     // what a file dialog shows
    virtual QString extension() const = 0; // without the dot
    // Throws ReportError when the device refuses the data.
    virtual void write(const PreparedReport &report, QIODevice &out) const = 0;

    // Options every filter has; a filter uses those that make sense for its format.
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool keepEmptyLines = true;
};

} // namespace tabulon::report
