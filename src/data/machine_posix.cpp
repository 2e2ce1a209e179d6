// This process and its computer on a POSIX system.
#include "machine.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace tabulon {
namespace {

class PosixMachine final : public Machine
{
public:
    LockOwner self() override
    {
        LockOwner o;
        if (const passwd *pw = ::getpwuid(::getuid()))
            o.user = QString::fromLocal8Bit(pw->pw_name);
        if (o.user.isEmpty())
            o.user = qEnvironmentVariable("USER");
        o.computer = QSysInfo::machineHostName();
        o.process = QCoreApplication::applicationPid();
        return o;
    }

    bool processRunning(qint64 process) override
    {
        // A process of another user still runs although it cannot be signalled.
        return process > 0 && (::kill(pid_t(process), 0) == 0 || errno == EPERM);
    }
};

} // namespace

Machine &Machine::native()
{
    static PosixMachine m;
    return m;
}

void tuneMemoryAllocator()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

} // namespace tabulon
