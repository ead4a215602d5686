// SPDX-License-Identifier: MIT
#pragma once
// What one update run came to, filled where the Start button's run leaves and read by every
// front end that reports it: the console's lines and exit code, the JSON summary, the update
// history.

#include <optional>
#include <string>

#include "drive/command_record.h"

namespace yfs {

// How the run ended.
enum class EUpdateOutcome {
    None,
    Running,
    NoDrive,
    Cancelled,
    RestartForAutoInsert,
    NotSupported,
    FlashFailed,
    VerifyFailed,
    // "All Complete!", but neither a verification nor the drive's revision afterwards confirms
    // that the drive holds the new firmware.
    Unconfirmed,
    Complete,
    Refused,
    // The flash was stopped before its end (a second Ctrl-C, the console closed).
    InterruptedDuringFlash,
};

// The outcome as the summary and the history name it: "complete", "flash failed" ...
const char* UpdateOutcomeName(EUpdateOutcome outcome);

// What came of the restart the run offered: not asked for (or answered No), left out because the
// drives are simulated, asked of the system, or refused by it.
enum class ERestartOutcome { None, Simulated, Requested, Failed };

// "no", "simulated", "requested", "failed".
const char* RestartOutcomeName(ERestartOutcome outcome);

struct SUpdateRunRecord {
    EUpdateOutcome Outcome = EUpdateOutcome::None;
    // The failure the run showed, when it showed one.
    std::string FailureText;
    ERestartOutcome Restart = ERestartOutcome::None;
    // The drive command that ended a run that failed, when one did (not a check of the firmware
    // or a verification that read a different image): for the failure detail a user can send.
    std::optional<SCommandRecord> FailedCommand;
    // The drive's revision before anything changed, and read again after the flash (empty when
    // not read or not answered).
    std::string RevisionBefore;
    std::string RevisionAfter;
    // Whether a command that writes was sent to the drive.
    bool WriteSent = false;
    // Whether the flash was verified (read back, or the drive's checksum) and matched.
    bool Verified = false;
    // What the revision read after the flash says against the firmware, when it does not confirm
    // the flash (or a verified flash still reports its old revision); empty otherwise.
    std::string RevisionWarning;
    // A restore: the backup whose bytes the run wrote in place of the firmware's image, as the
    // user named it (the summary names it so, the history by its absolute path). Empty for an
    // update.
    std::string RestoredBackup;
};

}  // namespace yfs
