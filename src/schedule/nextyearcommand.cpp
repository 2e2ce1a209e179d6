/*
 * Runs the next-year command against the loaded document. It posts pending edits, plans from the
 * stored rows, asks for a target folder, checks it and writes it. After success it keeps the
 * folder, the report text and the year for the caller. A refusal shows a warning and returns
 * false; a cancelled folder choice returns false silently.
 */
#include "nextyearcommand.h"

#include "data/desktop.h"
#include "data/document.h"
#include "nextyearplan.h"
#include "nextyearwriter.h"
#include "planreport.h"

#include <QDir>
#include <QFileInfo>

namespace tabulon {

namespace {
void refuse(Desktop &desktop, const QString &text)
{
    desktop.message(Message{text, QStringLiteral("Графики"), MessageButton::Ok, MessageButton::Ok, MessageIcon::Warning});
}
} // namespace

bool NextYearCommand::run()
{
    // With nothing loaded it returns false without any message.
    if (!doc_.isLoaded())
        return false;
    TableSet &tables = doc_.tables();
    // The plan reads the stored rows: a row being edited is posted first.
    tables.tVendorNumbers.checkBrowseMode();
    tables.tSchedule.checkBrowseMode();
    const NextYearPlan plan = planNextYear(tables);
    Desktop &desktop = doc_.desktop();
    if (!plan.problem.isEmpty()) {
        refuse(desktop, plan.problem);
        return false;
    }
    // The folder dialog opens in the directory that contains the loaded folder, with a trailing
    // separator.
    const QString start = QDir::toNativeSeparators(QFileInfo(doc_.folder()).absolutePath() + u'/');
    const QString chosen =
        desktop.chooseFolder(QStringLiteral("Пустая папка для графика на %1 год").arg(plan.toYear), start);
    if (chosen.isEmpty())
        return false;
    if (const QString problem = nextYearTargetProblem(chosen, doc_.folder()); !problem.isEmpty()) {
        refuse(desktop, problem);
        return false;
    }
    {
        BusyCursor busy(desktop);
        if (!writeNextYear(tables, plan, chosen, desktop, &doc_.fileSystem()))
            return false;
    }
    // The results are set only after a successful write, so after false they keep their earlier
    // values.
    folder_ = QDir::toNativeSeparators(chosen);
    report_ = planReportText(plan, tables);
    year_ = plan.toYear;
    return true;
}

} // namespace tabulon
