// tabulon-cli due, next-year and new: the rows that are not in order or fall due soon, next
// year's schedule, and a new client's empty one.
#include "clisupport.h"
#include "data/machine.h"
#include "schedule/duelist.h"
#include "schedule/duewindow.h"
#include "schedule/newschedulecommand.h"
#include "schedule/nextyearplan.h"
#include "schedule/nextyearwriter.h"
#include "schedule/planreport.h"
#include "schedule/scheduledue.h"

#include <QDir>
#include <QFile>

namespace tabulon::cli {

int listDue(const QStringList &args)
{
    // Nothing is written to the folder, so no lock is taken.
    Arguments a;
    if (const QString error = parseArguments(args, {QStringLiteral("--within"), QStringLiteral("--format")}, 1, a);
        !error.isEmpty())
        return usage(error);
    const QString folder = a.positional.value(0);
    if (folder.isEmpty())
        return usage(QStringLiteral("due ожидает одну папку"));
    // Without --within, days is 0 and ok stays true, so validDays(0) is checked; "--within abc"
    // sets ok false and gives a usage error, "--within 30" gives 30 days.
    const bool within = a.options.count(QStringLiteral("--within")) > 0;
    bool ok = true;
    const int days = within ? a.value("--within").toInt(&ok) : 0;
    if (!ok || !DueWindow::validDays(days))
        return usage(QStringLiteral("--within ожидает число дней от 0 до %1").arg(DueWindow::kMaxDays));
    // --format defaults to text when absent.
    const QString format = a.options.count(QStringLiteral("--format")) ? a.value("--format") : QStringLiteral("text");
    if (format != u"text" && format != u"csv")
        return usage(QStringLiteral("неизвестный формат «%1» (text|csv)").arg(format));

    LoadedFolder loaded;
    QString problem;
    if (!loaded.load(folder, problem))
        return fail(problem);
    // A loss here is only warned about on stderr, not refused, since due only reads.
    if (loaded.doc.loadReport().hasLoss())
        err() << QStringLiteral("tabulon-cli: при загрузке пропущено: %1 (подробности: tabulon-cli check)")
                     .arg(loaded.doc.loadReport().lossCount())
              << Qt::endl;
    // Today by this computer's calendar: what the program's marks count from too.
    const DueList list = DueList::of(ScheduleDue(loaded.doc.tables()),
                                     within ? DueListKind::SoonOrExpired : DueListKind::NotInOrder,
                                     Machine::native().today(), days);
    // The CSV goes out as raw bytes through a QFile on stdout, past the text stream; out() is
    // flushed first so nothing buffered in it lands after the CSV.
    if (format == u"csv") {
        out().flush();
        QFile stdOut;
        if (!stdOut.open(stdout, QIODevice::WriteOnly) || stdOut.write(list.csv()) < 0 || !stdOut.flush())
            return fail(QStringLiteral("список не выведен"));
    } else {
        out() << list.text();
        // The summary is given the total schedule row count, rows not listed included.
        out() << list.summary(loaded.doc.tables().tSchedule.totalRowCount()) << Qt::endl;
    }
    // Something to act on: a row overdue for the schedule year, or, looking ahead from today, a
    // date already passed.
    const bool late = within ? list.count(DueNear::Expired) > 0 : list.count(DueState::Overdue) > 0;
    // Exit 1 means something is late, not that the command failed: with --within, a passed date;
    // without, a row overdue for the schedule year.
    return late ? 1 : 0;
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
    // Checked before the lock to refuse early without waiting on it, and again under the lock,
    // since the target may have changed in between.
    if (const QString problem = nextYearTargetProblem(target, folder); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));

    // Under the folder's lock, so that two writers cannot both find it empty and both write.
    FolderWrite write;
    if (const QString problem = write.begin(target); !problem.isEmpty())
        return fail(problem);
    if (const QString problem = nextYearTargetProblem(target, folder, true); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));

    // Loaded only after the lock is held, so the plan is made from the state that is then written.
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
    // planNextYear reports a refusal in plan.problem; a non-empty one stops before writeNextYear,
    // with the target still as it was.
    const NextYearPlan plan = planNextYear(tables);
    if (!plan.problem.isEmpty())
        return fail(plan.problem);
    if (!writeNextYear(tables, plan, target, loaded.desktop))
        return fail(QStringLiteral("папка «%1» не записана").arg(QDir::toNativeSeparators(target)));
    // The plan's report is printed only after the write succeeded.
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
    // The target is the single positional argument; the other fields come from options.
    NewSchedule request;
    request.target = a.positional.value(0);
    request.client = a.value("--client");
    request.catalogueFolder = a.value("--catalogues");
    bool yearOk = false;
    // --year must parse as a whole integer, so "2025x" or a missing --year gives a usage error; no
    // range is checked here.
    request.year = a.value("--year").toInt(&yearOk);
    if (request.target.isEmpty() || request.client.isEmpty() || !yearOk || request.catalogueFolder.isEmpty())
        return usage(QStringLiteral("new ожидает папку, --client NAME, --year Y и --catalogues DIR"));
    // The command says why it refused, or why the write failed, through the desktop.
    ConsoleDesktop desktop;
    // The command reports through ConsoleDesktop why it refused or failed, so the fail message
    // only names the folder.
    if (!NewScheduleCommand(desktop).run(request))
        return fail(QStringLiteral("папка «%1» не создана").arg(QDir::toNativeSeparators(request.target)));
    out() << QStringLiteral("Новый график на %1 год: %2").arg(request.year).arg(QDir::toNativeSeparators(request.target))
          << Qt::endl;
    return 0;
}

} // namespace tabulon::cli
