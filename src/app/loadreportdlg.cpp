/*
 * Shows a load report in a copyable list window. The heading names the folder in the platform's
 * separators and gives the report's count; the report's text forms the list.
 */
#include "loadreportdlg.h"

#include "data/loadreport.h"

#include <QDir>

namespace tabulon {

TdlgLoadReport::TdlgLoadReport(const LoadReport &report, const QString &folder, QWidget *owner)
    : CopyableList(owner, QStringLiteral("dlgLoadReport"), QStringLiteral("Графики"), QSize(720, 300))
{
    setList(QStringLiteral("При чтении папки %1 есть замечания (%2):")
                .arg(QDir::toNativeSeparators(folder))
                .arg(report.count()),
            report.text());
}

} // namespace tabulon
