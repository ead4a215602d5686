#pragma once
// Restarting the computer after an update. Tests install a fake; the real call refuses to run
// when the environment variable CI is set.

#include <string>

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

IRestarter& Restarter();

class TScopedRestarter {
public:
    explicit TScopedRestarter(IRestarter& restarter);
    ~TScopedRestarter();
    TScopedRestarter(const TScopedRestarter&) = delete;
    TScopedRestarter& operator=(const TScopedRestarter&) = delete;

private:
    IRestarter* previous_;
};

}  // namespace yfs::platform
