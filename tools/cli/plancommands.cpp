// tabulon-cli due, next-year and new: the rows that are not in order, next year's schedule, and a
// new client's empty one.
#include "clisupport.h"
#include "schedule/newschedulecommand.h"
#include "schedule/nextyearplan.h"
#include "schedule/nextyearwriter.h"
#include "schedule/planreport.h"
#include "schedule/scheduledue.h"

#include <QDir>

namespace tabulon::cli {

int listDue(const QStringList &args)
{
    if (args.size() != 1 || args[0].startsWith(u'-'))
        return usage(QStringLiteral("due ожидает одну папку"));
    LoadedFolder loaded;
    QString problem;
    if (!loaded.load(args[0], problem))
        return fail(problem);
    if (loaded.doc.loadReport().hasLoss())
        err() << QStringLiteral("tabulon-cli: при загрузке пропущено: %1 (подробности: tabulon-cli check)")
                     .arg(loaded.doc.loadReport().lossCount())
              << Qt::endl;
    const ScheduleDue due(loaded.doc.tables());
    const std::vector<DueEntry> entries = due.rowsNotInOrder();
    out() << ScheduleDue::listText(entries);
    int count[5] = {};
    for (const DueEntry &e : entries)
        ++count[int(e.check.state)];
    out() << QStringLiteral("Строк графика: %1, не в порядке: %2 (просрочено: %3, другой месяц: %4, не в этом году: %5, "
                            "нет данных: %6)")
                 .arg(loaded.doc.tables().tSchedule.totalRowCount())
                 .arg(entries.size())
                 .arg(count[int(DueState::Overdue)])
                 .arg(count[int(DueState::OtherMonth)])
                 .arg(count[int(DueState::NotThisYear)])
                 .arg(count[int(DueState::NoData)])
          << Qt::endl;
    return count[int(DueState::Overdue)] > 0 ? 1 : 0;
}

int nextYear(const QStringList &args)
{
    QStringList rest = args;
    const QString acceptLoss = QStringLiteral("--accept-loss");
    const bool lossAccepted = rest.removeAll(acceptLoss) > 0;
    Arguments a;
    if (const QString error = parseArguments(rest, {QStringLiteral("--to")}, 1, a); !error.isEmpty())
        return usage(error);
    const QString folder = a.positional.value(0), target = a.value("--to");
    if (folder.isEmpty() || target.isEmpty())
        return usage(QStringLiteral("next-year ожидает папку и --to OUT"));
    if (const QString problem = nextYearTargetProblem(target, folder); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));

    // Under the folder's lock, so that two writers cannot both find it empty and both write.
    FolderWrite write;
    if (const QString problem = write.begin(target); !problem.isEmpty())
        return fail(problem);
    if (const QString problem = nextYearTargetProblem(target, folder, true); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));

    LoadedFolder loaded;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    // A plan made without the rows loading skipped would lose them without a line.
    if (loaded.doc.loadReport().hasLoss() && !lossAccepted) {
        err() << loaded.doc.loadReport().text();
        return fail(QStringLiteral("при загрузке пропущено: %1; ничего не записано. Чтобы составить график без "
                                   "пропущенного, добавьте %2")
                        .arg(loaded.doc.loadReport().lossCount())
                        .arg(acceptLoss));
    }
    TableSet &tables = loaded.doc.tables();
    const NextYearPlan plan = planNextYear(tables);
    if (!plan.problem.isEmpty())
        return fail(plan.problem);
    if (!writeNextYear(tables, plan, target, loaded.desktop))
        return fail(QStringLiteral("папка «%1» не записана").arg(QDir::toNativeSeparators(target)));
    out() << planReportText(plan, tables) << Qt::flush;
    return 0;
}

int newSchedule(const QStringList &args)
{
    Arguments a;
    if (const QString error = parseArguments(args, {QStringLiteral("--client"), QStringLiteral("--year"),
                                                    QStringLiteral("--catalogues")},
                                             1, a);
        !error.isEmpty())
        return usage(error);
    NewSchedule request;
    request.target = a.positional.value(0);
    request.client = a.value("--client");
    request.catalogueFolder = a.value("--catalogues");
    bool yearOk = false;
    request.year = a.value("--year").toInt(&yearOk);
    if (request.target.isEmpty() || request.client.isEmpty() || !yearOk || request.catalogueFolder.isEmpty())
        return usage(QStringLiteral("new ожидает папку, --client NAME, --year Y и --catalogues DIR"));
    // The command says why it refused, or why the write failed, through the desktop.
    ConsoleDesktop desktop;
    if (!NewScheduleCommand(desktop).run(request))
        return fail(QStringLiteral("папка «%1» не создана").arg(QDir::toNativeSeparators(request.target)));
    out() << QStringLiteral("Новый график на %1 год: %2").arg(request.year).arg(QDir::toNativeSeparators(request.target))
          << Qt::endl;
    return 0;
}

} // namespace tabulon::cli
