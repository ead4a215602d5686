// SPDX-License-Identifier: MIT
// The platform family as Windows reports it: the 9x family (Windows 95, 98, ME) or the NT family.

#include "platform/os_version.h"

#include <windows.h>

// Our name the system's header defines as a macro.
#undef GetVersionEx

namespace yfs::platform {

bool GetVersionEx(SOsVersionInfo& info)
{
    if (const SOsVersionInfo* installed = ServiceSlot<const SOsVersionInfo>()) {
        info = *installed;
        return true;
    }
    // The query is deprecated in newer headers (it reports no version above 8 without a
    // manifest), but the platform family it reports is exact on every Windows.
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const bool known = ::GetVersionExA(&version) != FALSE;
#pragma GCC diagnostic pop
    // A failed query leaves the record zero: the platform then counts as not NT.
    info.dwPlatformId = known ? version.dwPlatformId : 0;
    return known;
}

}  // namespace yfs::platform
