// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <windows.h>

namespace yfs::platform {

std::uint64_t CoarseMonotonicMs()
{
    // The system tick, a few milliseconds coarse. Offset by a second, so a first reading is never
    // within an interval of zero.
    return ::GetTickCount64() + 1000;
}

}  // namespace yfs::platform
