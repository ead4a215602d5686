// SPDX-License-Identifier: MIT
#pragma once
// The wait for a drive to become ready: TEST UNIT READY every 200 ms until the drive is ready or
// reports that no medium is present. A drive that keeps answering is waited for without limit;
// one that gives no answer at all (failed commands without sense data) for five minutes has
// dropped off the bus, and the wait ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
    // Adds a line to the window's log (the notice of a drive that stays busy). None: not shown.
    std::function<void(const std::string&)> Log;
};

inline constexpr std::uint32_t ReadyPollMs = 200;
inline constexpr std::uint64_t NoAnswerLimitMs = 5 * 60 * 1000;

inline constexpr std::uint64_t BusyNoticeMs = 5 * 60 * 1000;

// What the log says of a drive whose progress word has not moved for this many minutes.
std::string StillBusyText(std::uint64_t minutes);

// Watches the progress word a busy drive reports: a notice once it has not moved for five
// minutes, and again every five minutes for as long as it stays.
class TBusyWatch {
public:
    explicit TBusyWatch(std::uint64_t nowMs) : lastMoveMs_(nowMs) {}
    // The notice due with this report, if any.
    std::optional<std::string> Report(std::uint16_t progress, std::uint64_t nowMs);

private:
    std::optional<std::uint16_t> progress_;
    std::uint64_t lastMoveMs_;
    std::uint64_t notices_ = 0;
};

// Waits without a limit for a drive that answers; a busy one whose progress word stays put is
// said in the log every five minutes.
EDriveWait WaitDriveReady(EDriveIndex drive, const SDriveWaitContext& context);

}  // namespace yfs
