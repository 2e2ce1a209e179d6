#pragma once
// The host the report's windows use when the program gave none: message boxes, Qt's file dialogs
// and the warnings window.
#include "report/reporthost.h"

namespace tabulon::report {

ReportHost &plainReportHost();

} // namespace tabulon::report
