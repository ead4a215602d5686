// SPDX-License-Identifier: MIT
#pragma once
// The fixed drive-control commands: readiness, tray and medium, the vendor capability and
// checksum pages, and the CVT block write. The main window's members of the same names wrap
// these.

#include <cstdint>

#include "drive/aspi.h"
#include "drive/drive_index.h"

namespace yfs {

inline constexpr std::size_t VendorPageBufferSize = 257;
inline constexpr std::uint32_t CvtBlockBytes = 16384;

bool IsDriveReady(EDriveIndex drive);
bool SendCloseTray(EDriveIndex drive);
bool SendOpenTray(EDriveIndex drive);
// Media status byte 5 of the GET EVENT STATUS NOTIFICATION reply (0 when it is not answered).
BYTE ReadMediaStatus(EDriveIndex drive);
// Bit 0 and bit 1 of the media status: tray open, medium present.
bool IsTrayOpen(EDriveIndex drive);
bool IsMediaPresent(EDriveIndex drive);
bool QueryDriveCapability(EDriveIndex drive, BYTE buffer[VendorPageBufferSize], int item);
bool ReadDriveChecksumPage(EDriveIndex drive, BYTE buffer[VendorPageBufferSize]);
// The 12 command bytes of the CVT block write for block n of c.
void BuildCvtBlockCommand(BYTE command[12], std::uint16_t word1, std::uint16_t word2, std::uint32_t n, std::uint32_t c);
bool SendCvtBlock(EDriveIndex drive, const BYTE* block, std::uint16_t word1, std::uint16_t word2, std::uint32_t n,
                  std::uint32_t c);

}  // namespace yfs
