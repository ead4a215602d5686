// SPDX-License-Identifier: MIT
#include "app/run_end_line.h"

namespace yfs {

namespace {

// Turns the record of an update run into the closing log line, choosing the wording by outcome
// and, after a failed flash or verification, by the revisions read before and after. BitBtn2Click
// asks for it after RecordTheRun and logs nothing when no line comes back. Outcomes that ended
// before flashing share the NothingWritten opening, while DriveNow words the state of a drive that
// may have been written.
constexpr const char* NothingWritten = "Nothing was written to the drive";

// What the drive says of itself after a write: its revision, or that it does not answer.
std::string DriveNow(const SUpdateRunRecord& run)
{
    // Tested first: two empty revisions are equal and would otherwise be worded as a drive still
    // reporting a blank revision.
    if (run.RevisionAfter.empty()) return "the drive does not answer";
    if (run.RevisionAfter == run.RevisionBefore) return "the drive still reports " + run.RevisionAfter;
    return "the drive now reports " + run.RevisionAfter;
}

}  // namespace

std::optional<std::string> RunEndLogLine(const SUpdateRunRecord& run)
{
    using E = EUpdateOutcome;
    switch (run.Outcome) {
    case E::FlashFailed:
        return "The update failed while writing: " + DriveNow(run) +
               ". Do not switch the computer off; press Start to try again.";
    case E::VerifyFailed:
        return std::string("The flash does not hold the firmware (verification failed)") +
               (run.RevisionAfter.empty() ? ", and the drive does not answer" : ", though " + DriveNow(run)) +
               ". The drive may not work until it is flashed again: press Start to try again.";
    case E::NotSupported:
        return std::string(NothingWritten) + ": this updater has no flash procedure for the firmware's flash type.";
    case E::Refused:
        return std::string(NothingWritten) + ": the firmware was refused before the flash (" + run.FailureText + ").";
    case E::Cancelled: return std::string(NothingWritten) + ": the update was cancelled. Press Start to begin again.";
    case E::RestartForAutoInsert:
        return std::string(NothingWritten) + " yet: the computer restarts first. Start this updater again afterwards.";
    case E::NoDrive:
        // The text is empty when no drive was selected; a firmware that does not fit the selected
        // drive arrives with its message.
        if (run.FailureText.empty()) return std::nullopt;
        return std::string(NothingWritten) + " (" + run.FailureText + ").";
    case E::Unconfirmed:             // the run has logged its own warning
    case E::InterruptedDuringFlash:  // the program is ending
    // A complete run lands here too and gets no line.
    default: return std::nullopt;
    }
}

}  // namespace yfs
