// SPDX-License-Identifier: MIT
// The real clock's scheduled work: a thread of its own that sleeps, then runs it.

#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace yfs::platform {

void TRealClock::Schedule(std::uint32_t ms, std::function<void()> work)
{
    std::thread([ms, work = std::move(work)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        work();
    }).detach();
}

}  // namespace yfs::platform
