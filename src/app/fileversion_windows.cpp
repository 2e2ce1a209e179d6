// The file version of the running executable, from its version resource, as Explorer shows it.
#include "helpcommands.h"

#include <vector>
#include <windows.h>

namespace tabulon {

QString fileVersion()
{
    wchar_t path[MAX_PATH * 4];
    // Gets the path of the running executable (null module handle); a zero length skips straight
    // to the fallback.
    const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    DWORD ignored = 0;
    const DWORD size = length ? GetFileVersionInfoSizeW(path, &ignored) : 0;
    std::vector<char> data(size);
    VS_FIXEDFILEINFO *info = nullptr;
    UINT infoSize = 0;
    // Any failed step, an empty version resource included, returns the compiled-in
    // TABULON_VERSION.
    if (!size || !GetFileVersionInfoW(path, 0, size, data.data())
        || !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&info), &infoSize) || !info)
        return QStringLiteral(TABULON_VERSION);
    // Four 16-bit parts, high word then low word of each DWORD: MS 0x00010000 with LS 0x00000009
    // gives 1.0.0.9.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(info->dwFileVersionMS))
        .arg(LOWORD(info->dwFileVersionMS))
        .arg(HIWORD(info->dwFileVersionLS))
        .arg(LOWORD(info->dwFileVersionLS));
}

} // namespace tabulon
