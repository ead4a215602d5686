// SPDX-License-Identifier: MIT
#pragma once
// The flash procedures, one per controller family, and the CVT-image procedure. Each returns no
// failure text on success and the failure text otherwise; firmware a family's commands cannot
// carry is refused before anything is sent to the drive.

#include <cstdint>
#include <span>

#include "flash/flash_context.h"

namespace yfs {

// Each family's refusals of firmware its commands cannot carry, with the texts its procedure
// gives: the update run asks them before its first drive command, and the procedures still
// refuse on their own. None when the firmware can be flashed.
TFlashResult CheckAliFirmware(SFlashContext& context);
TFlashResult CheckMtkFirmware(SFlashContext& context);  // MTK, MTK2, MTK3 and MTK4
TFlashResult CheckMtk5Firmware(SFlashContext& context);
TFlashResult CheckMtk6Firmware(SFlashContext& context);
TFlashResult CheckCvtFirmware(int blockCount);

// ALI: 16 KiB blocks, each with its own byte sum, the image sum, its number and the count.
TFlashResult AtapiFlashAli(SFlashContext& context, EDriveIndex drive);
// MTK, MTK2 and MTK4: one write per bank, the commit, then the drive wait.
TFlashResult AtapiFlashMtk(SFlashContext& context, EDriveIndex drive);
// MTK3: as MTK with commit function 05h, then the completion poll.
TFlashResult AtapiFlashMtk3(SFlashContext& context, EDriveIndex drive);
// MTK5: WRITE BUFFER downloads of banks 1 and 0, each saved, then the completion poll.
TFlashResult AtapiFlashMtk5(SFlashContext& context, EDriveIndex drive);
// What MTK5 sends of every image: its first two banks, whole.
inline constexpr std::uint32_t Mtk5ImageBytes = 2 * 65536;
// MTK6: every bank in two 32 KiB halves, the commit, then the completion poll.
TFlashResult AtapiFlashMtk6(SFlashContext& context, EDriveIndex drive);

inline constexpr std::uint32_t CvtTrailerBytes = 40;
inline constexpr std::uint32_t CvtSettleMs = 20000;

// The block count the CVT procedure is given: the image's 40 header bytes count, although the
// firmware data does not hold them.
int CvtBlockCount(std::uint32_t firmwareDataLength);
// CVT: 16 KiB blocks with the two trailer words, a 20-second pause, then the drive wait. Blocks
// reaching past the image carry zero bytes there.
TFlashResult FlashCvtImage(SFlashContext& context, EDriveIndex drive, std::span<const std::uint8_t> image,
                           int blockCount, std::uint16_t word1, std::uint16_t word2);

}  // namespace yfs
