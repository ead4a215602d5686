// SPDX-License-Identifier: MIT
#pragma once
// The update history: one JSON object per line for every update run that sent a write to a
// drive, in $XDG_STATE_HOME/yfs-updater/history.jsonl (~/.local/state when the variable is not
// set). A line is appended whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include "config/release_version.h"

namespace yfs {

struct SUpdateRecord {
    std::string Time;             // UTC, "2026-12-15T16:40:00Z"
    std::string UpdaterFile;      // the updater executable that ran
    std::string UpdaterVersion;
    std::string Release = yfs::ReleaseVersion();  // the release that ran ("0.5.0")
    std::string DriveModel;
    std::string RevisionBefore;
    std::string FirmwareRevision;
    std::string Family;           // the flash type's display name, or "CVT"
    std::string Outcome;
    bool Verified = false;
    std::string RevisionAfter;
    // The backup file a restore wrote back into the drive; empty for an update.
    std::string RestoredBackup;
};

// The history file; empty when neither XDG_STATE_HOME nor HOME names a folder. On Windows
// %LOCALAPPDATA%\yfs-updater\history.jsonl takes the place of the one under HOME.
std::string UpdateHistoryPath();

// The record as one line of JSON, without the line end.
std::string UpdateRecordJson(const SUpdateRecord& record);
// The record one line holds; none when the line is no record.
std::optional<SUpdateRecord> ParseUpdateRecord(const std::string& line);

// Appends the record to the history at `path`, creating its folder (mode 0700) when missing: one
// write of the whole line on a descriptor opened for appending. The failure's reason, or none.
std::optional<std::string> AppendUpdateRecord(const std::string& path, const SUpdateRecord& record);

// The current time in the record's form.
std::string UpdateRecordTime();

}  // namespace yfs
