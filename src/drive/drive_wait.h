#pragma once
// The wait for a drive to become ready: TEST UNIT READY every 200 ms until the drive is ready or
// reports that no medium is present. A drive that keeps answering is waited for without limit;
// one that gives no answer at all (failed commands without sense data) for five minutes has
// dropped off the bus, and the wait ends.

#include <cstdint>
#include <functional>

#include "drive/drive_index.h"
#include "ui/controls.h"

namespace yfs {

enum class EDriveWait { Ready, NoMedium, NoAnswer };

struct SDriveWaitContext {
    // After the first second the panel 0 text says how long the wait has lasted; the text found
    // there is put back at the end. None: nothing is shown.
    ui::TStatusBar* StatusBar1 = nullptr;
    // Repaints the window after every pause, without dispatching user input, so no command can
    // start inside the wait.
    std::function<void()> Repaint;
};

inline constexpr std::uint32_t ReadyPollMs = 200;
inline constexpr std::uint64_t NoAnswerLimitMs = 5 * 60 * 1000;

EDriveWait WaitDriveReady(EDriveIndex drive, const SDriveWaitContext& context);

}  // namespace yfs
