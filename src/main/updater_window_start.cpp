// SPDX-License-Identifier: MIT
// What a start that shows no window ends with: the lock refused, or a running instance raised or
// not. The same for every window toolkit.

#include <cstdio>

#include "main/updater_window.h"
#include "platform/single_instance.h"

namespace yfs {

int StartWithoutWindow(const ui::IApplication& application, const std::string& activationOutcome)
{
    // A refused lock has said why on standard error.
    if (!platform::LastLockRefusal().empty()) return 1;
    if (!activationOutcome.empty()) {
        std::fprintf(stderr, "yfs-updater: another instance of \"%s\" runs, but it was not brought to the front: %s\n",
                     application.Title.c_str(), activationOutcome.c_str());
        return 1;
    }
    return 0;
}

}  // namespace yfs
