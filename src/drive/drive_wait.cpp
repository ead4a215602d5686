// SPDX-License-Identifier: MIT
#include "drive/drive_wait.h"

#include <cstdio>
#include <string>

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "platform/sense_data.h"
#include "platform/clock.h"

namespace yfs {

std::string StillBusyText(std::uint64_t minutes)
{
    return "The drive has been busy for " + std::to_string(minutes) +
           " minutes without progress. It may still be writing: keep the computer and the drive switched on and "
           "wait. If it is still busy after an hour, note the drive and firmware and contact the drive's maker.";
}

std::optional<std::string> TBusyWatch::Report(std::uint16_t progress, std::uint64_t nowMs)
{
    // The first report, and any report with a different progress word, restarts the count and
    // gives no notice.
    if (!progress_ || *progress_ != progress) {
        progress_ = progress;
        lastMoveMs_ = nowMs;
        notices_ = 0;
        return std::nullopt;
    }
    const std::uint64_t still = nowMs - lastMoveMs_;
    // The threshold grows with the notices given: the first is due at 300000 ms without movement,
    // the second at 600000 ms. One call gives at most one notice, even when it comes late.
    if (still < BusyNoticeMs * (notices_ + 1)) return std::nullopt;
    ++notices_;
    return StillBusyText(still / 60000);
}

EDriveWait WaitDriveReady(EDriveIndex drive, const SDriveWaitContext& context)
{
    platform::IClock& clock = platform::Clock();
    const std::uint64_t start = clock.NowMs();
    // Starts at the beginning of the wait, so a drive that never answers also gets the full five
    // minutes.
    std::uint64_t lastAnswer = start;
    TBusyWatch busy(start);
    ui::TStatusBar* status = context.StatusBar1;
    const std::string before = status != nullptr && !status->Panels().empty() ? status->Panels()[0].Text : std::string();
    bool shown = false;
    EDriveWait result = EDriveWait::Ready;
    while (!IsDriveReady(drive)) {
        // Taken straight after the failed readiness test, before another command can replace the
        // sense data.
        const SSenseData sense = AtapiTransport().LastSense();
        if (sense.Key == SenseKeyNotReady && sense.Asc == AscMediumNotPresent) {
            result = EDriveWait::NoMedium;
            break;
        }
        const std::uint64_t now = clock.NowMs();
        if (sense.Present) {
            // Any sense data counts as an answer and restarts the no-answer limit, whatever it
            // says.
            lastAnswer = now;
            if (auto notice = busy.Report(sense.Progress, now); notice && context.Log) context.Log(*notice);
        } else if (now - lastAnswer >= NoAnswerLimitMs) {
            result = EDriveWait::NoAnswer;
            break;
        }
        clock.Sleep(ReadyPollMs);
        // Measured by the clock instead of by counting pauses, since the readiness command takes
        // time as well. A wait shorter than a second leaves the panel untouched.
        const std::uint64_t seconds = (clock.NowMs() - start) / 1000;
        if (seconds >= 1 && status != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "Waiting for the drive: %llu s", static_cast<unsigned long long>(seconds));
            status->SetPanelText(0, text);
            shown = true;
        }
        if (context.Repaint) context.Repaint();
    }
    // The flag is set only when a status bar exists, so the pointer needs no second test here.
    if (shown) status->SetPanelText(0, before);
    return result;
}

}  // namespace yfs
