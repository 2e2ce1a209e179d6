#pragma once
// Prints prepared pages on a QPrinter: the whole sheet, copies and collation as asked. The
// printer's own settings (paper, orientation, margins, copies) are the same afterwards.
#include "report/prepared.h"

#include <vector>

class QPrinter;

namespace tabulon::report {

class PrintRenderer
{
public:
    explicit PrintRenderer(const PreparedReport &report) : report_(report) {}
    // pages: 0-based indexes to print in order. False when the printer could not start.
    bool print(QPrinter &printer, const std::vector<int> &pages, int copies, bool collate);

private:
    const PreparedReport &report_;
};

} // namespace tabulon::report
