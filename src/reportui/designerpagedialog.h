#pragma once
// The designer's page setup: the template's paper, sheet size, orientation and margins.
#include "report/reporttemplate.h"

class QWidget;

namespace tabulon::report {

class ReportHost;

// Edits page in a modal dialog; false when cancelled or when the margins leave no room on the
// sheet (which the host is told).
bool editPageSetup(PageSetup &page, QWidget *parent, ReportHost &host);

} // namespace tabulon::report
