// SPDX-License-Identifier: MIT
#pragma once
// A restarter for tests: counts the restarts asked for and restarts nothing; it answers as the
// system would have, that the restart was requested, unless told to refuse.

#include "platform/restart.h"

namespace yfs::test {

class TCountingRestarter final : public platform::IRestarter {
public:
    bool RestartComputer() override
    {
        ++Restarts;
        return !Refuses;
    }
    int Restarts = 0;
    bool Refuses = false;
};

}  // namespace yfs::test
