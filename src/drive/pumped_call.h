// SPDX-License-Identifier: MIT
#pragma once
// A call that blocks for as long as a drive takes to answer, made while the calling thread goes
// on pumping its window: the call runs on a thread of its own, and the caller returns once it has.

#include <cstdint>
#include <functional>

namespace yfs {

// Runs `call` on a thread of its own and calls `pump` on this thread every `intervalMs`
// milliseconds (of the machine's time) until `call` has returned. What `call` touches is the
// caller's again once this returns.
void RunWhilePumping(const std::function<void()>& call, const std::function<void()>& pump, std::uint32_t intervalMs);

}  // namespace yfs
