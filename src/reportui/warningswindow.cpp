/*
 * Shows a report's warnings in a non-blocking list that can be copied. showFor reuses the visible
 * warnings window that `of` finds among the owner's direct children, or creates a new one. It then
 * fills the window through setWarnings and shows and raises it. setWarnings keeps the list and
 * hands CopyableList a heading with the count, plus the warnings joined by line breaks.
 */
#include "warningswindow.h"


namespace tabulon::report {

WarningsWindow::WarningsWindow(QWidget *owner)
    : CopyableList(owner, QStringLiteral("dlgReportWarnings"), QStringLiteral("Замечания к отчету"), QSize(640, 260))
{
}

WarningsWindow *WarningsWindow::of(QWidget *owner)
{
    if (!owner)
        return nullptr;
    // Only visible direct children count, so a hidden window is not reused and showFor creates a
    // new one instead.
    for (auto *w : owner->findChildren<WarningsWindow *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            return w;
    return nullptr;
}

WarningsWindow *WarningsWindow::showFor(QWidget *owner, const QString &reportName, const QStringList &warnings)
{
    WarningsWindow *w = of(owner);
    if (!w)
        w = new WarningsWindow(owner);
    w->setWarnings(reportName, warnings);
    w->show();
    w->raise();
    return w;
}

void WarningsWindow::setWarnings(const QString &reportName, const QStringList &warnings)
{
    warnings_ = warnings;
    // The report is named in the heading only when reportName is non-empty; three warnings with no
    // name give a heading ending in (3).
    setList(reportName.isEmpty()
                ? QStringLiteral("При подготовке отчета есть замечания (%1):").arg(warnings.size())
                : QStringLiteral("При подготовке отчета «%1» есть замечания (%2):").arg(reportName).arg(warnings.size()),
            warnings.join(u'\n'));
}

} // namespace tabulon::report
