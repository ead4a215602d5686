// SPDX-License-Identifier: MIT
#pragma once
// A backup of a drive's flash made into the image the family's procedure writes: the updater's
// own firmware says which bytes its family's write commands carry (its bank layout and length)
// and which the drive keeps (the reserved blocks); the backup gives the bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "firmware/loaded_firmware.h"

namespace yfs {

// The image bytes the family's write phase carries for this firmware, in address order: whole
// banks, or the bank sizes, or the 65 534 bytes of every stride. A zero pad byte the write phase
// adds is not among them. None for a family without a procedure.
std::vector<SYFSReserveBlock> CarriedRanges(const SLoadedFirmware& firmware);

struct SRestoreImage {
    // The updater's firmware with the backup's bytes in its image: the bytes the writes carry
    // come from the backup, every other byte is zero, the reserved blocks are cleared (the drive
    // keeps its own there, as in an update), the commit's checksum is the sum of what is sent,
    // and the bytes that are not sent are masked for the verification like the reserved blocks.
    SLoadedFirmware Firmware;
    std::uint16_t ImageCheckSum = 0;  // what the verification expects
    std::uint64_t NotWrittenBack = 0;         // bytes of the backup the writes do not carry
    std::uint64_t NotWrittenBackNonZero = 0;  // of those, the ones that are not zero
    std::uint64_t ReservedBytes = 0;          // bytes of the reserved blocks, which the drive keeps
    std::string Refusal;  // why this backup cannot be restored with this firmware; empty when it can
};

// The image for a restore of `backup` through the procedure of `updaterFirmware`'s family. Refused
// for a family without a read command (CVT, ALI), and for a backup that does not hold every byte
// the writes carry or that is longer than the image the updater writes.
SRestoreImage MakeRestoreImage(const SLoadedFirmware& updaterFirmware, std::span<const std::uint8_t> backup);

}  // namespace yfs
