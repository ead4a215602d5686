#pragma once
// The platform family the program runs on, as the version query reports it.

#include <cstdint>

namespace yfs::platform {

enum EPlatformId : std::uint32_t {
    VER_PLATFORM_WIN32_WINDOWS = 1,  // the 9x family
    VER_PLATFORM_WIN32_NT = 2,
};

struct SOsVersionInfo {
    std::uint32_t dwPlatformId = VER_PLATFORM_WIN32_NT;
};

// Fills the version record. Linux reports the NT family; tests may force the 9x family.
bool GetVersionEx(SOsVersionInfo& info);
void ForcePlatformId(std::uint32_t platformId);  // 0 restores the real answer

}  // namespace yfs::platform
