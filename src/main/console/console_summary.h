// SPDX-License-Identifier: MIT
#pragma once
// The one JSON object `--json` prints when a console run ends.

#include <optional>

#include "config/release_version.h"
#include "drive/command_record.h"
#include <string>
#include <vector>

namespace yfs::console {

struct SConsoleSummary {
    std::string Release = yfs::ReleaseVersion();  // the release that ran ("0.5.0")
    std::optional<int> DriveIndex;    // the drive the run was for
    std::string DriveLine;            // its line in the drive selector
    std::string FirmwareIdentity;     // model, revision and vendor text, or the CVT model text
    std::string FirmwareCheckSum;     // four hexadecimal digits as the window shows them
    std::optional<std::string> File;  // the file loaded, in file mode
    std::string Outcome;
    std::optional<std::string> Failure;
    // The drive command that ended a failed run, when one did.
    std::optional<SCommandRecord> FailedCommand;
    bool Verified = false;            // the flash was read back (or check-summed) and matched
    // The restart the run offered: "no" (not offered, or answered No), "simulated" (the drives
    // are simulated and nothing is restarted), "requested" (the system took the request) or
    // "failed" (the system refused it: the user must restart the computer).
    std::string Restart = "no";
    int ExitCode = 0;
    std::optional<std::string> RevisionBefore;  // as the drive reported it before anything changed
    std::optional<std::string> RevisionAfter;   // read again after the flash
    // A restore: the backup written back, and the revision the firmware in it carries.
    std::optional<std::string> RestoredBackup;
    std::optional<std::string> RestoredRevision;
    std::vector<std::string> Log;
};

// One line of JSON. Texts are taken byte for byte; a byte that is not UTF-8 becomes U+FFFD.
std::string SummaryJson(const SConsoleSummary& summary);

}  // namespace yfs::console
