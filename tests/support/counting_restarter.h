#pragma once
// A restarter for tests: counts the restarts asked for and restarts nothing.

#include "platform/restart.h"

namespace yfs::test {

class TCountingRestarter final : public platform::IRestarter {
public:
    bool RestartComputer() override
    {
        ++Restarts;
        return true;
    }
    int Restarts = 0;
};

}  // namespace yfs::test
