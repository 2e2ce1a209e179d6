// This process and its computer on Windows.
#include "machine.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <windows.h>

namespace tabulon {
namespace {

class WindowsMachine final : public Machine
{
public:
    LockOwner self() override
    {
        LockOwner o;
        o.user = qEnvironmentVariable("USERNAME");
        o.computer = QSysInfo::machineHostName();
        o.process = QCoreApplication::applicationPid();
        return o;
    }

    bool processRunning(qint64 process) override
    {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(process));
        if (!h)
            return GetLastError() == ERROR_ACCESS_DENIED;
        DWORD code = 0;
        const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
        CloseHandle(h);
        return running;
    }
};

} // namespace

Machine &Machine::native()
{
    static WindowsMachine m;
    return m;
}

void tuneMemoryAllocator() {} // the Windows heap keeps freed blocks on its own

} // namespace tabulon
