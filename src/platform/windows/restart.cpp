// SPDX-License-Identifier: MIT
// Restarting Windows: the shutdown privilege enabled on this process's token, then the system
// asked to restart.

#include "platform/restart.h"

#include <windows.h>

namespace yfs::platform {

bool TSystemRestarter::RestartComputer()
{
    // A test program, or a program a test started, answers for the system: no test reaches the
    // real restart. The test programs export the hook from the executable itself.
    using THook = int (*)();
    if (const auto hook =
            reinterpret_cast<THook>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA(nullptr), TestRestartHookSymbol))))
        return hook() != 0;
    ::HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) != FALSE) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid) != FALSE)
            ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        ::CloseHandle(token);
    }
    return ::ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

IRestarter& Restarter()
{
    return ServiceInUse<IRestarter, TSystemRestarter>();
}

}  // namespace yfs::platform
