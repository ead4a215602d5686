#include "platform/os_version.h"

namespace yfs::platform {

namespace {
std::uint32_t forcedPlatformId = 0;
}

bool GetVersionEx(SOsVersionInfo& info)
{
    info.dwPlatformId = forcedPlatformId != 0 ? forcedPlatformId : VER_PLATFORM_WIN32_NT;
    return true;
}

void ForcePlatformId(std::uint32_t platformId)
{
    forcedPlatformId = platformId;
}

}  // namespace yfs::platform
