// SPDX-License-Identifier: MIT
#pragma once
// A request to end the program (SIGTERM, SIGHUP, or Ctrl-C in the terminal that started it) while
// the window is open. It is heard at the window's next pump, between two drive commands: a flash
// that has begun is recorded in the update history as interrupted, with the signal, before the
// program ends as the request asks; otherwise the program simply ends.

#include <functional>

#include "platform/terminal.h"

namespace yfs {

class TMainForm;

class TWindowEndRequest {
public:
    // `end` ends the program with an exit status (tests stand in for it). One at a time.
    explicit TWindowEndRequest(TMainForm& form, std::function<void(int)> end = platform::EndProgramNow);
    ~TWindowEndRequest();
    TWindowEndRequest(const TWindowEndRequest&) = delete;
    TWindowEndRequest& operator=(const TWindowEndRequest&) = delete;

    // Acts on a request heard since the last call; called from the window's pumps and its loop.
    void Check();

private:
    TMainForm& form_;
    std::function<void(int)> end_;
    platform::TInterruptHook hook_;
};

}  // namespace yfs
