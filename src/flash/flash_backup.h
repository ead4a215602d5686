// SPDX-License-Identifier: MIT
#pragma once
// A copy of the firmware a drive holds, read with the MTK read command that the read-back
// verification uses: 256 bytes at a time from flash address 0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/backup_description.h"
#include "drive/drive_index.h"

namespace yfs {

struct SFlashCopy {
    std::vector<std::uint8_t> Bytes;     // `length` bytes when the read succeeded
    std::optional<std::string> Failure;  // why it did not
};

// The most flash the read command reaches: 256 banks of 64 KiB (the bank number is one byte).
inline constexpr std::uint64_t MostFlashBytes = 256ull * 65536;

// Reads the first `length` bytes of the drive's flash (at most 256 banks of 64 KiB).
SFlashCopy ReadDriveFlash(EDriveIndex drive, std::uint32_t length);

// Why the firmware of this kind cannot be backed up (its command set has no read command), or
// none. `cvt` for a CVT image, otherwise the ATAPI flash type.
std::optional<std::string> BackupRefusal(bool cvt, std::uint8_t atapiFlashType);

// The description of a backup read from this drive now: its identity as it reports it, and the
// flash type when the reader knows it.
SBackupDescription DescribeDriveBackup(EDriveIndex drive, std::optional<std::string> flashType);

}  // namespace yfs
