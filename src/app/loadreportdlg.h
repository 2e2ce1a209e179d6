#pragma once
// The rows a load left out, shown once after the folder was read: file, line and reason of each,
// in one list that can be copied.
#include "reportui/copyablelist.h"

namespace tabulon {

class LoadReport;

class TdlgLoadReport : public report::CopyableList
{
    Q_OBJECT
public:
    TdlgLoadReport(const LoadReport &report, const QString &folder, QWidget *owner);
};

} // namespace tabulon
