#pragma once
// The line the log ends with after an update run that did not reach "All Complete!": what
// failed, what the drive reports now, and what to do. Once its box is closed, the window shows
// how the run ended.

#include <optional>
#include <string>

#include "app/main_form.h"

namespace yfs {

// What the line is made of: how the run ended, the failure it showed, whether a write reached
// the drive, and the drive's revision before the run and as read after it (empty when the drive
// did not answer).
struct SRunEnd {
    TMainForm::EUpdateOutcome Outcome = TMainForm::EUpdateOutcome::None;
    std::string FailureText;
    bool WriteSent = false;
    std::string RevisionBefore;
    std::string RevisionAfter;
};

// None after a complete run, and after a Start that found no drive to flash and said nothing.
std::optional<std::string> RunEndLogLine(const SRunEnd& run);

}  // namespace yfs
