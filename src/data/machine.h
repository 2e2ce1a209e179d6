#pragma once
// Who this program is on which computer, whether a process of this computer still runs, and
// what time and day it is: what a folder's lock records and checks, and what due dates are
// counted from. Tests play several computers, processes and days through it.
#include <QDateTime>
#include <QString>

namespace tabulon {

struct LockOwner
{
    QString user;
    QString computer;
    qint64 process = 0;
};

class Machine
{
public:
    virtual ~Machine() = default;
    // This process on this computer.
    static Machine &native();

    virtual LockOwner self() = 0;
    // Whether a process of this computer with that id runs.
    virtual bool processRunning(qint64 process) = 0;
    virtual QDateTime now() { return QDateTime::currentDateTimeUtc(); }
    // The date on this computer's calendar, what due dates are counted from: local, not UTC (at
    // one in the morning in Moscow the UTC date is still yesterday's). The grid asks for it with
    // every cell it paints: the local date is worked out once and kept while now() lies
    // within that day, from its first instant to the next day's.
    virtual QDate today()
    {
        const qint64 at = now().toMSecsSinceEpoch();
        if (at < dayFrom_ || at >= dayUntil_) {
            day_ = QDateTime::fromMSecsSinceEpoch(at).date();
            dayFrom_ = day_.startOfDay().toMSecsSinceEpoch();
            dayUntil_ = day_.addDays(1).startOfDay().toMSecsSinceEpoch();
        }
        return day_;
    }

private:
    QDate day_;
    qint64 dayFrom_ = 0, dayUntil_ = 0;
};

// Called once at start: the allocator keeps large buffers (a PDF's page streams, a big table's
// rows) between uses instead of handing them back to the system and faulting them in again,
// which cost a report export a third of its time.
void tuneMemoryAllocator();

} // namespace tabulon
