// SPDX-License-Identifier: MIT
#pragma once
// Restarting the computer after an update. Tests install a fake in the slot; beneath that, the
// system's restarter never restarts a process that carries the test hook: a function named by
// TestRestartHookSymbol (int(), non-zero for "restarted"), exported by the test programs and by
// the library preloaded into the programs the tests start. It then answers in place of the system.

#include <string>

#include "platform/scoped_override.h"

namespace yfs::platform {

class IRestarter {
public:
    virtual ~IRestarter() = default;
    // True when the restart was requested.
    virtual bool RestartComputer() = 0;
};

inline constexpr const char* TestRestartHookSymbol = "yfs_test_restart_hook";

// Asks the system manager to reboot (systemctl reboot, started without a shell), unless the
// process carries the test hook.
class TSystemRestarter final : public IRestarter {
public:
    bool RestartComputer() override;
};

// The restarter in use: the system's unless a test installed a fake.
IRestarter& Restarter();

using TScopedRestarter = TScopedOverride<IRestarter>;

}  // namespace yfs::platform
