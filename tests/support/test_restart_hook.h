// SPDX-License-Identifier: MIT
#pragma once
// The restart hook every test program carries (test_restart_hook.cpp): the system's restarter
// asks it instead of the system, and it refuses.

namespace yfs::test {

// How often the system's restarter asked the hook in this process.
int TestRestartHookCalls();

}  // namespace yfs::test
