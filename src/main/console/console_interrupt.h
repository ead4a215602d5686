#pragma once
// Ctrl-C during a console update. Until the first command that writes to the drive, Ctrl-C asks
// the run to stop at its next safe point (a question, or the moment before the flash begins).
// Once the flash has begun, the first Ctrl-C only warns that stopping may damage the drive, and
// the run goes on; a second Ctrl-C ends the program at once, whatever the run is doing. After
// the flash, Ctrl-C answers the closing question No.

#include "platform/terminal.h"

namespace yfs::console {

inline constexpr const char* StoppingText =
    "\nyfs-updater: stopping before the flash begins (Ctrl-C again ends the program at once)\n";
inline constexpr const char* FlashRunningWarning =
    "\nyfs-updater: the drive is being flashed: stopping now may damage the drive. The update goes on; "
    "press Ctrl-C again to stop it anyway.\n";
inline constexpr const char* FlashOverText =
    "\nyfs-updater: the flash is over: the question is answered No (Ctrl-C again ends the program at once)\n";

// Hears Ctrl-C for its life. One at a time.
class TInterruptGuard {
public:
    TInterruptGuard();

    // Ctrl-C was pressed before the flash began: the run stops at its next safe point.
    bool StopBeforeFlash() const;
    // Ctrl-C was pressed after the flash was over: the question it meets is answered No.
    bool StopAfterFlash() const;
    // Whether the flash is going on.
    bool Flashing() const;
    // Called just before the first command that writes: false when a stop was asked for; true,
    // and from now on Ctrl-C only warns, otherwise.
    bool BeginFlashing();
    // Called once the flash (and its verification) is over.
    void EndFlashing();

private:
    platform::TInterruptHook hook_;
};

}  // namespace yfs::console
