/*
 * Turns a printer's spooler state and a job's fate into Russian messages, and decides whether a
 * printout may start. PrintJobCheck wraps one printout and shows its messages through the report
 * host. beforePrint must run first, because it records the start time that afterPrint uses to find
 * the job and notes whether the user was already asked about a stopped printer. afterPrint then
 * follows the job's fate for at most polls checks, pollMs apart. With an empty printer name, both
 * steps do nothing.
 */
#include "printjobcheck.h"

#include "report/reporthost.h"

#include <QThread>

namespace tabulon {

namespace {

const QString kCaption = QStringLiteral("Печать");

// The reason goes on its own line, and only when the spooler gave one.
QString withReason(const QString &text, const PrinterState &state)
{
    return state.reason.isEmpty() ? text : text + QStringLiteral("\nПричина: ") + state.reason;
}

} // namespace

// Missing is tested before known(), so a missing printer is noted even when its state is otherwise
// unknown. Not accepting outranks stopped, and every other case gives an empty note.
QString printerStateNote(const PrinterState &state)
{
    if (state.presence == PrinterState::Presence::Missing)
        return QStringLiteral("не найден");
    if (!state.known())
        return {};
    if (!state.accepting)
        return QStringLiteral("не принимает задания");
    if (state.stopped)
        return QStringLiteral("остановлен");
    return {};
}

// An unknown state never blocks printing. Missing or not accepting refuses, and only a printer
// that is known, accepting and stopped leads to a question.
BeforePrint decideBeforePrint(const PrinterState &state)
{
    if (!state.known())
        return BeforePrint::Print;
    if (state.presence == PrinterState::Presence::Missing || !state.accepting)
        return BeforePrint::Refuse;
    return state.stopped ? BeforePrint::Ask : BeforePrint::Print;
}

// The checks come in the same order as in decideBeforePrint. Only the stopped text ends in a
// question, which is what the Ask case shows.
QString beforePrintText(const QString &printer, const PrinterState &state)
{
    if (state.presence == PrinterState::Presence::Missing)
        return QStringLiteral("Принтер «%1» не найден").arg(printer);
    if (!state.accepting)
        return withReason(QStringLiteral("Принтер «%1» не принимает задания").arg(printer), state);
    if (state.stopped)
        return withReason(QStringLiteral("Принтер «%1» остановлен: задание будет ждать в очереди, пока принтер "
                                         "не запустят.")
                              .arg(printer),
                          state)
            + QStringLiteral("\nОтправить задание?");
    return {};
}

QString jobFateText(const QString &printer, const QString &title, JobFate fate, const PrinterState &state)
{
    switch (fate) {
    case JobFate::Cancelled:
        return withReason(QStringLiteral("Задание «%1» на принтере «%2» отменено").arg(title, printer), state);
    case JobFate::Aborted:
        return withReason(QStringLiteral("Принтер «%1» не смог напечатать задание «%2»").arg(printer, title), state);
    case JobFate::Held:
        return QStringLiteral("Задание «%1» задержано в очереди принтера «%2»").arg(title, printer);
    case JobFate::Stopped:
        return QStringLiteral("Задание «%1» на принтере «%2» остановлено").arg(title, printer);
    case JobFate::Pending:
    case JobFate::Processing:
        // Waiting is news only when the printer will not take it up by itself.
        return state.stopped ? withReason(QStringLiteral("Принтер «%1» остановлен: задание ждёт в очереди").arg(printer),
                                          state)
                             : QString();
    case JobFate::Unknown:
        // No job: the spooler refused it, or the printer went away meanwhile.
        if (state.presence == PrinterState::Presence::Missing || (state.known() && !state.accepting))
            return beforePrintText(printer, state);
        return {};
    case JobFate::Completed: return {};
    }
    return {};
}

// pause sleeps the calling thread for the given milliseconds between polls.
PrintJobCheck::PrintJobCheck(PrintSpooler &spooler, report::ReportHost &host, const QString &printer,
                             const QString &title)
    : pause([](int ms) { QThread::msleep(ulong(ms)); }), spooler_(spooler), host_(host), printer_(printer), title_(title)
{
}

bool PrintJobCheck::beforePrint()
{
    // A job created in the second the check started counts: the spooler's clock runs in seconds.
    started_ = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Without a printer name there is no state to check, so printing goes ahead.
    if (printer_.isEmpty())
        return true;
    const PrinterState state = spooler_.printerState(printer_);
    switch (decideBeforePrint(state)) {
    case BeforePrint::Print: return true;
    case BeforePrint::Refuse: host_.showError(beforePrintText(printer_, state)); return false;
    case BeforePrint::Ask:
        askedAboutStop_ = true;
        // Only a Yes answer lets the job go; any other answer stops it.
        return host_.ask(kCaption, beforePrintText(printer_, state)) == report::ReportHost::Answer::Yes;
    }
    return true;
}

void PrintJobCheck::afterPrint()
{
    if (printer_.isEmpty())
        return;
    // Qt hands the job over before QPainter::end() returns, so it is listed at once or never.
    SpooledJob job = spooler_.findJob(printer_, title_, started_);
    // The fate found by findJob counts as the first check, and each later pass pauses and then
    // asks again. For example, polls = 3 gives findJob plus two refreshes and two pauses.
    for (int poll = 1;; ++poll) {
        switch (job.fate) {
        case JobFate::Completed: return;
        case JobFate::Processing: break; // a backend that fails does so within moments, mostly
        case JobFate::Pending: {
            const PrinterState state = spooler_.printerState(printer_);
            if (state.stopped) {
                // The user who chose to send to a stopped printer knows already.
                if (!askedAboutStop_)
                    tell(jobFateText(printer_, title_, job.fate, state), true);
                return;
            }
            break; // give it the time to start
        }
        case JobFate::Unknown:
            // An id of 0 means no job was found. An unknown fate on a job that was found is polled
            // again.
            if (job.id == 0) {
                const QString text = jobFateText(printer_, title_, job.fate, spooler_.printerState(printer_));
                if (!text.isEmpty())
                    tell(text, false);
                return;
            }
            break;
        // Cancelled, Aborted, Held and Stopped are reported as errors at once.
        default: tell(jobFateText(printer_, title_, job.fate, spooler_.printerState(printer_)), false); return;
        }
        // When the checks run out, the job is still pending or processing, and nothing is
        // reported.
        if (poll >= polls)
            return;
        pause(pollMs);
        job.fate = spooler_.jobFate(printer_, job.id);
    }
}

// A job that is merely waiting is shown as information; anything else is shown as an error.
void PrintJobCheck::tell(const QString &text, bool waiting)
{
    if (waiting)
        host_.showInformation(kCaption, text);
    else
        host_.showError(text);
}

} // namespace tabulon
