#pragma once
// Who this program is on which computer, and whether a process of this computer still runs: what
// a folder's lock records and checks. Tests play several computers and processes through it.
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
};

// Called once at start: the allocator keeps large buffers (a PDF's page streams, a big table's
// rows) between uses instead of handing them back to the system and faulting them in again,
// which cost a report export a third of its time.
void tuneMemoryAllocator();

} // namespace tabulon
