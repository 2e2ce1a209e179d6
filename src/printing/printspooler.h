#pragma once
// What the system's print queue knows about a printer and about a job this process sent it.
// Qt prints and says nothing of either: a queue that refuses jobs, a printer removed since it was
// chosen or a stopped queue all let QPainter::end() succeed. The program asks the spooler before
// printing and looks at the job afterwards (see PrintJobCheck). Linux asks CUPS; where there is
// no CUPS every answer is "unknown" and printing goes on as before.
#include <QDateTime>
#include <QString>

namespace tabulon {

struct PrinterState
{
    enum class Presence { Unknown, Missing, Present };
    Presence presence = Presence::Unknown;
    bool accepting = true; // takes new jobs
    bool stopped = false;  // keeps jobs in the queue without printing them
    QString reason;        // the queue's own words for its state; may be empty

    static PrinterState unknown() { return {}; }
    bool known() const { return presence != Presence::Unknown; }
};

enum class JobFate {
    Unknown,    // not found, or the spooler cannot say
    Pending,    // waiting for its turn (or for a stopped printer)
    Held,       // kept back until someone releases it
    Processing, // printing now
    Stopped,    // the job itself was stopped
    Cancelled,
    Aborted,    // given up on an error
    Completed,
};

struct SpooledJob
{
    int id = 0;
    JobFate fate = JobFate::Unknown;
};

class PrintSpooler
{
public:
    virtual ~PrintSpooler() = default;
    virtual PrinterState printerState(const QString &printer) = 0;
    // The newest job of this user on printer named title, created at since or later (to the
    // second); id 0 when there is none.
    virtual SpooledJob findJob(const QString &printer, const QString &title, const QDateTime &since) = 0;
    // The job's state now.
    virtual JobFate jobFate(const QString &printer, int jobId) = 0;

    // The system's spooler: CUPS where the build found libcups, else one that knows nothing.
    static PrintSpooler &native();
};

// A spooler that knows nothing: every printer and job is "unknown".
class UnknownSpooler : public PrintSpooler
{
public:
    PrinterState printerState(const QString &) override { return PrinterState::unknown(); }
    SpooledJob findJob(const QString &, const QString &, const QDateTime &) override { return {}; }
    JobFate jobFate(const QString &, int) override { return JobFate::Unknown; }
};

// The spooler print commands ask: native() unless a test set another.
PrintSpooler &printSpooler();
// nullptr puts native() back.
void setPrintSpooler(PrintSpooler *spooler);

} // namespace tabulon
