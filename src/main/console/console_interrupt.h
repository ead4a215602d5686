#pragma once
// Ctrl-C during a console update. Until the first command that writes to the drive, Ctrl-C asks
// the run to stop at its next safe point (a question, or the moment before the flash begins).
// Once the flash has begun, the first Ctrl-C only warns that stopping may damage the drive, and
// the run goes on; a second Ctrl-C ends the program at once, whatever the run is doing.

#include "platform/terminal.h"

namespace yfs::console {

inline constexpr const char* StoppingText =
    "\nyfs-updater: stopping before the flash begins (Ctrl-C again ends the program at once)\n";
inline constexpr const char* FlashRunningWarning =
    "\nyfs-updater: the drive is being flashed: stopping now may damage the drive. The update goes on; "
    "press Ctrl-C again to stop it anyway.\n";

// Hears Ctrl-C for its life. One at a time.
class TInterruptGuard {
public:
    TInterruptGuard();

    // Whether Ctrl-C was pressed.
    bool StopRequested() const;
    // Whether the flash has begun.
    bool Flashing() const;
    // Called just before the first command that writes: false when a stop was asked for; true,
    // and from now on Ctrl-C only warns, otherwise.
    bool BeginFlashing();

private:
    platform::TInterruptHook hook_;
};

}  // namespace yfs::console
