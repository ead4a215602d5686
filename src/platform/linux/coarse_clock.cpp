// SPDX-License-Identifier: MIT
#include <time.h>

#include "platform/clock.h"

namespace yfs::platform {

std::uint64_t CoarseMonotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Offset by a second, so a first reading is never within an interval of zero.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000 + 1000;
}

}  // namespace yfs::platform
