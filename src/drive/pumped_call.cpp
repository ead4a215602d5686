// SPDX-License-Identifier: MIT
#include "drive/pumped_call.h"

#include <thread>

#include "platform/clock.h"

namespace yfs {

void RunWhilePumping(const std::function<void()>& call, const std::function<void()>& pump, std::uint32_t intervalMs)
{
    platform::TEvent returned;
    std::thread worker([&call, &returned] {
        call();
        returned.Set();
    });
    try {
        while (!returned.Wait(intervalMs)) pump();
    } catch (...) {
        // What the call works on must outlive it, whatever the pump did.
        worker.join();
        throw;
    }
    worker.join();
}

}  // namespace yfs
