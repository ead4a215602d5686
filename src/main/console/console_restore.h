// SPDX-License-Identifier: MIT
#pragma once
// `yfs-updater --console --restore FILE`: a backup of a drive's flash written back through the
// same run as an update. The backup and its description are read before any drive is used; once
// the drive is chosen, the backup is checked against the drive and the updater's firmware, and
// its bytes take the place of that firmware's image. The run's steps are then an update's: the
// pre-flight check, tray and disc, the family's procedure, the verification, the revision read
// afterwards and the history, which names the backup.

#include <optional>
#include <string>
#include <vector>

#include "config/backup_description.h"
#include "drive/drive_index.h"
#include "flash/restore_image.h"

namespace yfs {
class TMainForm;
}

namespace yfs::console {

class TConsoleRestore {
public:
    // Reads the backup at `file` and the description beside it.
    explicit TConsoleRestore(std::string file);

    const std::string& File() const { return file_; }
    // Why the backup cannot be used, found before any drive command; empty when it can.
    const std::string& Refusal() const { return backup_.Refusal; }

    // Checks the backup against the drive and the form's firmware, then puts its image in place
    // of that firmware for the Start button. Why it cannot be restored there, or none.
    std::optional<std::string> PutInPlace(TMainForm& form, EDriveIndex drive);

    // What the run says of itself before it asks: the texts are those the plan shows (escaped).
    std::vector<std::string> PlanLines(EDriveIndex drive, const std::string& model, const std::string& before,
                                       const std::string& after, const std::string& family,
                                       const std::string& verification) const;
    std::string Question(EDriveIndex drive, const std::string& model, const std::string& before,
                         const std::string& after) const;
    // The line that says which backup was read.
    std::string BackupLine() const;

private:
    std::string file_;
    SBackupFile backup_;
    SRestoreImage image_;  // its Firmware is moved into the form; the counts stay for the plan
};

}  // namespace yfs::console
