#pragma once
// The update run without a window: `yfs-updater --console --yes [FILE]` starts exactly as the
// window does, on the scripted application, loads FILE as the Load button does, selects the
// first offered drive and presses Start. Every question gets its affirmative answer except the
// restart, which is answered No. What the window would show is printed as it happens.

#include <optional>
#include <string>

namespace yfs::console {

struct SConsoleOptions {
    bool Yes = false;                 // answer the questions (the only way this run can go on)
    std::optional<std::string> File;  // a .yfs or .cvt file to load first
};

// Exit codes: 0 when the run ended complete, 1 otherwise, 2 for a usage error.
int RunConsoleUpdate(const SConsoleOptions& options);

// How often the disc-removal question is answered OK before the run gives up on a disc that
// stays in the drive.
inline constexpr int DiscRemovalAnswers = 3;

}  // namespace yfs::console
