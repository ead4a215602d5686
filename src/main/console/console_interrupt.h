// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-C, SIGTERM and SIGHUP during a console update. Until the first command that writes to the
// drive, each asks the run to stop at its next safe point (a question, or the moment before the
// flash begins). Once the flash has begun, the first Ctrl-C only warns that stopping may damage
// the drive, and the run goes on; a second Ctrl-C stops the flash at its next pause (the run's
// next pump of the window, between the drive's commands: the program then ends with its own exit
// code, the summary printed); a third ends the program at once. SIGTERM and SIGHUP never stop a flash: they are held until the flash
// and its verification are over, and the run then ends without asking anything more. After the
// flash, any of them answers the closing question No.

#include <optional>

#include "platform/terminal.h"

namespace yfs::console {

// The exit status of a program whose flash a second Ctrl-C stopped (a third ends it at once, with
// the same status).
inline constexpr int FlashStoppedExitCode = 4;

inline constexpr const char* StoppingText =
    "\nyfs-updater: stopping before the flash begins (Ctrl-C again ends the program at once)\n";
inline constexpr const char* FlashRunningWarning =
    "\nyfs-updater: the drive is being flashed: stopping now may damage the drive. The update goes on; "
    "press Ctrl-C again to stop it anyway.\n";
inline constexpr const char* FlashStoppingText =
    "\nyfs-updater: stopping the flash at its next pause: the drive may be left without a working firmware "
    "(Ctrl-C again ends the program at once)\n";
inline constexpr const char* FlashOverText =
    "\nyfs-updater: the flash is over: the question is answered No (Ctrl-C again ends the program at once)\n";
// For SIGTERM and SIGHUP, by the order of platform::ESignal.
inline constexpr const char* EndRequestBeforeFlashText[] = {
    StoppingText,
    "\nyfs-updater: SIGTERM: stopping before the flash begins\n",
    "\nyfs-updater: SIGHUP: stopping before the flash begins\n",
};
inline constexpr const char* EndRequestDuringFlashText[] = {
    FlashRunningWarning,
    "\nyfs-updater: SIGTERM during the flash: the update goes on, and the program ends once the flash and its "
    "verification are over\n",
    "\nyfs-updater: SIGHUP during the flash: the update goes on, and the program ends once the flash and its "
    "verification are over\n",
};
inline constexpr const char* EndRequestAfterFlashText[] = {
    FlashOverText,
    "\nyfs-updater: SIGTERM after the flash: the question is answered No\n",
    "\nyfs-updater: SIGHUP after the flash: the question is answered No\n",
};

// Hears the signals for its life. One at a time.
class TInterruptGuard {
public:
    TInterruptGuard();

    // A signal came before the flash began: the run stops at its next safe point.
    bool StopBeforeFlash() const;
    // A signal came after the flash was over (or was held during it): the question it meets is
    // answered No.
    bool StopAfterFlash() const;
    // The signal that asked the run to stop, before or after the flash.
    std::optional<platform::ESignal> StopSignal() const;
    // SIGTERM or SIGHUP, held while the flash went on.
    std::optional<platform::ESignal> HeldSignal() const;
    // Ctrl-C was pressed twice during the flash: the run is to end at its next pump.
    bool FlashStopped() const;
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
