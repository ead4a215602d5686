// SPDX-License-Identifier: MIT
#pragma once
// The platform family the program runs on, as the version query reports it.

#include <cstdint>

#include "platform/scoped_override.h"

namespace yfs::platform {

enum EPlatformId : std::uint32_t {
    VER_PLATFORM_WIN32_WINDOWS = 1,  // the 9x family
    VER_PLATFORM_WIN32_NT = 2,
};

struct SOsVersionInfo {
    std::uint32_t dwPlatformId = VER_PLATFORM_WIN32_NT;
};

// Fills the version record. Linux reports the NT family.
bool GetVersionEx(SOsVersionInfo& info);

// Tests install the record the query then reports (the 9x family, to run its branch).
using TScopedOsVersion = TScopedOverride<const SOsVersionInfo>;

}  // namespace yfs::platform
