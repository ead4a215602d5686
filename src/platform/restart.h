#pragma once
// Restarting the computer after an update. Tests install a fake; the real call refuses to run
// when the environment variable CI is set.

#include <string>

#include "platform/scoped_override.h"

namespace yfs::platform {

class IRestarter {
public:
    virtual ~IRestarter() = default;
    // True when the restart was requested.
    virtual bool RestartComputer() = 0;
};

// Asks the system manager to reboot (systemctl reboot, started without a shell).
class TSystemRestarter final : public IRestarter {
public:
    bool RestartComputer() override;
};

// The restarter in use: the system's unless a test installed a fake.
IRestarter& Restarter();

using TScopedRestarter = TScopedOverride<IRestarter>;

}  // namespace yfs::platform
