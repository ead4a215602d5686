// SPDX-License-Identifier: MIT
#include "platform/os_version.h"

namespace yfs::platform {

// Answers the version query from the installed record when there is one, otherwise with the NT
// family.
bool GetVersionEx(SOsVersionInfo& info)
{
    if (const SOsVersionInfo* installed = ServiceSlot<const SOsVersionInfo>()) {
        info = *installed;
        return true;
    }
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    return true;
}

}  // namespace yfs::platform
