// SPDX-License-Identifier: MIT
#include "flash/completion_poll.h"

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "drive/drive_wait.h"
#include "platform/sense_data.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "platform/clock.h"

namespace yfs {

namespace {

// Tests the drive over and over and sorts each answer by its sense data: ready or without a medium
// ends the wait as a success, silence is timed, and other reports keep it going. This helper
// decides which busy reports may move the progress bar.
bool ShowsProgress(EPollProgress progress, const SSenseData& sense)
{
    if (progress == EPollProgress::Never || sense.Key != SenseKeyNotReady || sense.Asc != AscBecomingReady)
        return false;
    return progress == EPollProgress::BecomingReadyAny || sense.Ascq == 0x08;
}

}  // namespace

TFlashResult CompletionPoll(SFlashContext& context, EDriveIndex drive, const SCompletionPoll& poll)
{
    EnterPhase(context, EFlashPhase::Waiting);
    platform::IClock& clock = platform::Clock();
    // Counting starts now, so a drive that never answers at all also runs into the silence limit.
    std::uint64_t lastAnswer = clock.NowMs();
    TBusyWatch busy(lastAnswer);
    for (;;) {
        if (IsDriveReady(drive)) {
            if (poll.PumpMessages) PumpWindowMessages(context);
            return std::nullopt;
        }
        // Taken before messages are pumped, because it describes the transport's last command,
        // which should still be the readiness test.
        const SSenseData sense = AtapiTransport().LastSense();
        if (poll.PumpMessages) PumpWindowMessages(context);
        if (sense.Key == SenseKeyNotReady && sense.Asc == AscMediumNotPresent) return std::nullopt;
        if (!sense.Present) {
            // No answer at all: the drive may have dropped off the bus. Test again after a pause,
            // and give up once it has been silent for five minutes.
            if (clock.NowMs() - lastAnswer >= NoAnswerLimitMs) return DriveNoLongerAnswersText;
            SleepRepainting(context, PollProgressSleepMs);
            continue;
        }
        // Any report restarts the silence limit, whatever its sense codes.
        lastAnswer = clock.NowMs();
        if (auto notice = busy.Report(sense.Progress, lastAnswer)) AddLogLine(context, *notice);
        if (ShowsProgress(poll.Progress, sense)) {
            context.ProgressBar1.SetPosition(sense.Progress + 1);
            SleepRepainting(context, PollProgressSleepMs);
        } else if (poll.OtherReportSleepMs != 0) {
            // Mtk5Poll shows no progress, so its 500 ms pause here is what spaces its tests.
            SleepRepainting(context, poll.OtherReportSleepMs);
        }
    }
}

}  // namespace yfs
