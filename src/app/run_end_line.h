// SPDX-License-Identifier: MIT
#pragma once
// The line the log ends with after an update run that did not reach "All Complete!": what
// failed, what the drive reports now, and what to do. Once its box is closed, the window shows
// how the run ended.

#include <optional>
#include <string>

#include "app/update_run_record.h"

namespace yfs {

// Made of the run's record: how it ended, the failure it showed, whether a write reached the
// drive, and the drive's revision before the run and as read after it (empty when the drive did
// not answer). None after a complete run, after a Start that found no drive to flash and said
// nothing, after an unconfirmed flash (the run has logged its warning already) and after a flash
// stopped before its end (the program is ending).
std::optional<std::string> RunEndLogLine(const SUpdateRunRecord& run);

}  // namespace yfs
