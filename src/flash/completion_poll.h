// SPDX-License-Identifier: MIT
#pragma once
// The wait for a drive that is writing its flash: TEST UNIT READY until the drive is ready or
// reports that no medium is present, the progress word of its busy reports on the progress bar.
// A drive that keeps answering is waited for without limit; one that gives no answer at all
// for five minutes ends the wait with a failure text. A progress word that has not moved for five
// minutes is said in the log, and again every five minutes, with what the user can do.

#include <cstdint>

#include "flash/flash_context.h"

namespace yfs {

enum class EPollProgress {
    Never,             // no progress shown
    BecomingReady08,   // NOT READY, ASC 04h with ASCQ 08h
    BecomingReadyAny,  // NOT READY, ASC 04h with any ASCQ
};

struct SCompletionPoll {
    EPollProgress Progress = EPollProgress::Never;
    bool PumpMessages = false;           // pump after each test
    std::uint32_t OtherReportSleepMs = 0;  // pause after a report that shows no progress
};

inline constexpr std::uint32_t PollProgressSleepMs = 500;

inline constexpr SCompletionPoll Mtk3Poll{EPollProgress::BecomingReady08, true, 0};
inline constexpr SCompletionPoll Mtk5Poll{EPollProgress::Never, false, 500};
inline constexpr SCompletionPoll Mtk6Poll{EPollProgress::BecomingReadyAny, true, 0};

TFlashResult CompletionPoll(SFlashContext& context, EDriveIndex drive, const SCompletionPoll& poll);

}  // namespace yfs
