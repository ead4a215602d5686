// SPDX-License-Identifier: MIT
#pragma once
// Whether a flash backup belongs to the drive it is to be restored into: the firmware it holds
// goes through the drive matching any firmware goes through (its model text always, its hardware
// ID where the settings compare it), and the description beside it, when there is one, must name
// the same drive and the same flash type.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/backup_description.h"
#include "firmware/firmware_matching.h"

namespace yfs {

struct SBackupCheck {
    bool CompareHardwareId = false;  // the settings' HardwareID check
    std::string FlashType;           // the display name of the updater's flash type
};

// Why the backup is not one of this drive; none when it is.
std::optional<std::string> BackupIdentityRefusal(std::span<const std::uint8_t> backup,
                                                 const std::optional<SBackupDescription>& description,
                                                 const SDriveTexts& drive, const SBackupCheck& check);

}  // namespace yfs
