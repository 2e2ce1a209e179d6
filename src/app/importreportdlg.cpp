/*
 * Turns an import plan's line fates into text and windows. It builds a short preview phrase for
 * each line and a full report with one line per list line. It also makes two copyable-list
 * windows: one shown after rows went in, one shown when the schedule's rules refused them. Both
 * windows pass a heading and a newline-joined body to setList. The report body comes from the
 * session's plan, the instrument names the session shows and the user's stored instrument choices.
 */
#include "importreportdlg.h"

#include "data/monthnames.h"
#include "import/importreport.h"
#include "import/importsession.h"
#include "import/importtext.h"

namespace tabulon {

using import::ImportPlan;
using import::LineFate;

QString fatePreviewText(const ImportPlan &plan, const LineFate &fate)
{
    QString text;
    switch (fate.kind) {
    case LineFate::Kind::Added:
        // fate.row is zero-based and the shown number adds one, so row 0 reads «№ 1».
        text = QStringLiteral("новая строка графика № %1").arg(fate.row + 1);
        break;
    case LineFate::Kind::Merged:
        // The list line named is the first of the lines the planned row holds, also shown
        // one-based: lines starting at index 5 read «со строкой 6».
        text = QStringLiteral("в строку графика № %1 (со строкой %2 списка)")
                   .arg(fate.row + 1)
                   .arg(plan.rows[size_t(fate.row)].lines.front() + 1);
        break;
    case LineFate::Kind::LeftOut:
        // A left-out line returns its reason at once, so the note below is never appended to it.
        return QStringLiteral("пропущена: ") + fate.why;
    }
    return fate.note.isEmpty() ? text : text + QStringLiteral("; ") + fate.note;
}

QString importReportText(import::ImportSession &session)
{
    const ImportPlan &plan = session.plan();
    QStringList lines;
    for (const LineFate &fate : plan.fates) {
        // The command line's words, and the catalogue's instrument the line became.
        QString line = import::lineFateText(plan, fate);
        // fate.row indexes plan.rows only for added or merged lines, never for left-out ones.
        if (fate.kind != LineFate::Kind::LeftOut) {
            // The catalogue's instrument the line became; the list's words when the user chose it.
            const import::PlannedRow &row = plan.rows[size_t(fate.row)];
            line += QStringLiteral(" — %1, %2").arg(session.instrumentShown(row.instrumentId), monthName(row.month));
            const QString listed = QStringList{fate.instrumentName, fate.instrumentModel}.join(u' ').trimmed();
            // The list's own words are appended only when a stored choice exists under the key
            // made from this line's name and model.
            if (session.defaults().instrumentChoices.count(import::instrumentChoiceKey(fate.instrumentName, fate.instrumentModel)))
                line += QStringLiteral(" (в списке: %1)").arg(listed);
        }
        lines << line;
    }
    return lines.join(u'\n');
}

TdlgImportReport::TdlgImportReport(import::ImportSession &session, QWidget *owner)
    : CopyableList(owner, QStringLiteral("dlgImportReport"), QStringLiteral("Импорт из таблицы"), QSize(1180, 420))
{
    const ImportPlan &plan = session.plan();
    const QString serials =
        import::countText(session.serialCount(), u"заводской номер", u"заводских номера", u"заводских номеров");
    // The three strings fill %1–%3 in one call; the left-out count fills %4 in a second arg call.
    setList(QStringLiteral("Импорт из %1: в график внесено %2 (%3), пропущено строк списка: %4. "
                           "Убрать импорт целиком: «Правка» → «Отменить».")
                .arg(session.fileName(), import::rowCountText(int(plan.rows.size())), serials)
                .arg(session.leftOutCount()),
            importReportText(session));
}

TdlgImportRefusals::TdlgImportRefusals(const QString &fileName, const QStringList &refusals, QWidget *owner)
    : CopyableList(owner, QStringLiteral("dlgImportRefusals"), QStringLiteral("Импорт из таблицы"), QSize(760, 320))
{
    setList(QStringLiteral("График не изменён: правила графика не приняли строки из %1 (%2). "
                           "Исправьте список или значения в окне импорта и повторите.")
                .arg(fileName)
                .arg(refusals.size()),
            refusals.join(u'\n'));
}

} // namespace tabulon
