// SPDX-License-Identifier: MIT
#pragma once
// How a console run ends: one end, recorded where the run stops, and one table that gives each
// end its exit code, the outcome the summary names, and the message on standard error.

#include <optional>
#include <string>

namespace yfs::console {

enum class EConsoleEnd {
    Flashed,              // flashed, and confirmed
    Unconfirmed,          // "All Complete!", but nothing confirms the new firmware
    RunFailed,            // the run ended without "All Complete!" (its failure text)
    LockRefused,          // a lock could not be had safely, or the drives are in use (said already)
    InstanceRunning,      // another instance of this title runs
    FileInUpdaterMode,    // a file named to an updater that carries its own firmware (the file)
    DamagedSettings,      // the payload holds firmware, the settings do not start an updater
    NoFirmware,           // file mode without a file
    NothingToFlash,       // Start is not enabled, for a reason other than the drives (the reason)
    NoFittingDrive,       // no drive the firmware fits (the reason)
    DriveNotOffered,      // -n names a drive the firmware does not fit (why)
    StoppedBeforeFlash,   // Ctrl-C, SIGTERM or SIGHUP before the flash (the signal's name)
    InterruptedFlash,     // the second Ctrl-C during the flash
    StoppedByError,       // an exception left the run (its text)
    NoTerminalToConfirm,  // no -y and no terminal to confirm on
    Declined,             // the flash was not confirmed
    BackupFailed,         // --backup could not be taken (why)
    Unanswered,           // a question with no terminal to ask it on (the question)
    DiscStayed,           // the disc stayed in the drive
    RestartFirst,         // the 9x restart before flashing, declined by -y
    RestoreRefused,       // --restore: a backup that cannot be written back into this drive (why)
};

// One end as it happened: which, and the text the end's message and failure take.
struct SConsoleEnd {
    EConsoleEnd End;
    std::string Detail;
};

// What the table gives an end, with the run's own outcome name and exit status where the end
// takes them from the run.
struct SConsoleEndReport {
    int ExitCode = 0;
    std::string Outcome;
    std::optional<std::string> Message;  // for standard error
    std::optional<std::string> Failure;  // for the summary
};

// `runOutcome` names how the update run ended; `signalExitCode` is the status of the signal that
// stopped the run, for StoppedBeforeFlash.
SConsoleEndReport ReportEnd(const SConsoleEnd& end, const std::string& runOutcome, int signalExitCode);

}  // namespace yfs::console
