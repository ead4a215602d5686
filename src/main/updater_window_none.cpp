// SPDX-License-Identifier: MIT
// A build without a window toolkit: the updater runs from the console only.

#include <cstdio>

#include "main/updater_window.h"

namespace yfs {

int RunUpdaterWindow(int /*argc*/, char** /*argv*/, const TCreateUpdaterForm& /*createForm*/)
{
    std::fprintf(stderr, "yfs-updater: this build has no window; run the update with yfs-updater --console "
                         "(yfs-updater --console --help lists its switches)\n");
    return 2;
}

}  // namespace yfs
