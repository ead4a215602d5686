// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to what a restore reads from outside: the description beside a backup,
// and the backup itself, whose firmware identity is checked against a drive.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "config/backup_description.h"
#include "firmware/backup_identity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto description = yfs::ParseBackupDescription(text, error);
    if (description) (void)yfs::BackupDescriptionJson(*description);

    const std::span<const std::uint8_t> backup(data, size);
    yfs::SDriveTexts drive;
    drive.ModelName = [] { return std::string("YOVA    DVD-RW YD-1608  "); };
    drive.HardwareId = [] { return std::string("A3"); };
    (void)yfs::BackupIdentityRefusal(backup, description, drive, yfs::SBackupCheck{true, "MTK3 Type"});

    return 0;
}
