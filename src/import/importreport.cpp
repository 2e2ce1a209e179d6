/*
 * Turns an import plan into the text the user reads. lineFateText writes one line's fate from its
 * kind. importReportText joins every fate in the plan's order, each followed by a line end.
 * importSummaryText counts the lines, planned rows, serial numbers, lost lines and blank lines.
 */
#include "importreport.h"

#include <algorithm>

namespace tabulon::import {

QString lineFateText(const ImportPlan &plan, const LineFate &fate)
{
    // Lines and rows are counted from 0 in the plan and shown from 1, as the spreadsheet numbers
    // them.
    QString text = QStringLiteral("строка %1: ").arg(fate.line + 1);
    switch (fate.kind) {
    case LineFate::Kind::Added:
        text += QStringLiteral("добавлена в строку графика %1").arg(fate.row + 1);
        break;
    case LineFate::Kind::Merged: {
        // A merged line names the first line of its row. If the row index is out of range, or the
        // row holds no lines, it names itself instead.
        const bool known = fate.row >= 0 && fate.row < int(plan.rows.size()) && !plan.rows[size_t(fate.row)].lines.empty();
        const int first = known ? plan.rows[size_t(fate.row)].lines.front() : fate.line;
        text += QStringLiteral("объединена со строкой %1 в строку графика %2").arg(first + 1).arg(fate.row + 1);
        break;
    }
    case LineFate::Kind::LeftOut:
        text += QStringLiteral("пропущена — ") + fate.why;
        break;
    }
    if (fate.kind != LineFate::Kind::LeftOut && !fate.note.isEmpty())
        text += QStringLiteral(" — ") + fate.note;
    return text;
}

QString importReportText(const ImportPlan &plan)
{
    QString out;
    out.reserve(qsizetype(plan.fates.size()) * 48);
    for (const LineFate &fate : plan.fates) {
        out += lineFateText(plan, fate);
        out += u'\n';
    }
    return out;
}

QString importSummaryText(const ImportPlan &plan)
{
    // Blank lines are counted apart and added only when there are any, because lostCount leaves
    // them out of «пропущено».
    const int blank = int(std::count_if(plan.fates.begin(), plan.fates.end(), [](const LineFate &f) { return f.blank; }));
    QString text = QStringLiteral("Строк в списке: %1, строк графика: %2, заводских номеров: %3, пропущено: %4")
                       .arg(plan.fates.size())
                       .arg(plan.rows.size())
                       .arg(plan.serialCount())
                       .arg(plan.lostCount());
    if (blank > 0)
        text += QStringLiteral(", пустых строк: %1").arg(blank);
    return text;
}

} // namespace tabulon::import
