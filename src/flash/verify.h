// SPDX-License-Identifier: MIT
#pragma once
// The verification after flashing: the drive's own checksum page when it offers one (capability
// item 11), otherwise a full read-back with the MTK read command, compared byte for byte with
// the image after the reserved ranges of the copy are cleared.

#include <cstdint>
#include <vector>

#include "drive/drive_index.h"
#include "flash/flash_context.h"

namespace yfs {

inline constexpr std::uint32_t ReadRomPieceBytes = 256;
inline constexpr int ChecksumCapabilityItem = 11;

// Reads the drive's flash from address 0 up to the image length rounded up to 256 bytes into
// `destination` (at least that long). False at the first read command that failed.
bool ReadRomData(SFlashContext& context, EDriveIndex drive, std::uint8_t* destination);

// True when the drive holds the image; otherwise "Flash Verify Error!" has been shown.
bool VerifyFlash(SFlashContext& context, EDriveIndex drive, std::uint16_t expected);

// The 12 bytes of the MTK read command for 256 bytes at `offset` of `bank`.
void BuildReadRomCommand(std::uint8_t command[12], std::uint32_t bank, std::uint32_t offset);

}  // namespace yfs
