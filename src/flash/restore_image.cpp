// SPDX-License-Identifier: MIT
#include "flash/restore_image.h"

#include <algorithm>

#include "config/settings_view.h"
#include "firmware/firmware_identity.h"
#include "firmware/firmware_matching.h"
#include "firmware/yfs_parameter.h"
#include "flash/flash_backup.h"
#include "flash/flash_procedures.h"
#include "flash/mtk_commands.h"

namespace yfs {

namespace {

// The range from `start`, `length` long, as far as the image reaches.
void AddRange(std::vector<SYFSReserveBlock>& ranges, std::uint64_t start, std::uint64_t length, std::uint64_t image)
{
    // Leaving early for a start at or past the end keeps the length below from wrapping. A range
    // from 65536 of 65534 bytes in a 70000-byte image is cut to 4464.
    if (start >= image || length == 0) return;
    const std::uint64_t end = std::min(image, start + length);
    ranges.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end - start)});
}

std::string FamilyName(const SLoadedFirmware& f)
{
    return std::string(AtapiFlashTypeName(f.CurrentFirmware.AtapiFlashType));
}

}  // namespace

// Mirrors what the write procedures send, so a change to their layouts has to be made here too.
// Ranges come out in ascending order of start, and types without a case give an empty list.
std::vector<SYFSReserveBlock> CarriedRanges(const SLoadedFirmware& f)
{
    const std::uint64_t image = f.CurrentImage().size();
    const SYFSParameter& r = f.CurrentFirmware;
    std::vector<SYFSReserveBlock> ranges;
    switch (r.AtapiFlashType) {
    case AtapiMtk: case AtapiMtk2: case AtapiMtk3: case AtapiMtk4:
        if (r.MaxBankSize == MtkBankBytes) {
            for (std::size_t i = 0; i < r.BankSizes.size(); ++i)
                AddRange(ranges, std::uint64_t{i} * MtkBankBytes, r.BankSizes[i], image);
        } else {
            // The last two bytes of every full 65536-byte stride are never sent: a 131072-byte
            // image gives ranges at 0 and 65536, each 65534 long.
            for (std::uint64_t start = 0; start < image; start += MtkBankBytes)
                AddRange(ranges, start, MtkLongestBank, image);
        }
        break;
    case AtapiMtk5:
        AddRange(ranges, 0, Mtk5ImageBytes, image);
        break;
    case AtapiMtk6:
        AddRange(ranges, 0, image, image);
        break;
    default:
        break;
    }
    return ranges;
}

SRestoreImage MakeRestoreImage(const SLoadedFirmware& updaterFirmware, std::span<const std::uint8_t> backup)
{
    SRestoreImage restore;
    const SLoadedFirmware& f = updaterFirmware;
    if (auto refused = BackupRefusal(f.CvtMode, f.CurrentFirmware.AtapiFlashType)) {
        restore.Refusal = *refused;
        return restore;
    }
    const std::uint64_t image = f.CurrentImage().size();
    const std::vector<SYFSReserveBlock> carried = CarriedRanges(f);
    // The end of the last range is the length the backup has to reach; gaps between ranges still
    // count towards it.
    const std::uint64_t written = carried.empty() ? 0 : std::uint64_t{carried.back().Address} + carried.back().Length;
    if (backup.size() < written) {
        // The first range the backup does not hold to its end.
        const auto cut = std::find_if(carried.begin(), carried.end(), [&](const SYFSReserveBlock& range) {
            // The last range ends at the required length, which the backup does not reach, so the
            // search always finds one. With strides and a 65535-byte backup, bank 0 is whole and
            // the text names bank 1, as the range's start is the larger value.
            return std::uint64_t{range.Address} + range.Length > backup.size();
        });
        restore.Refusal = "the backup holds " + ByteCountText(backup.size()) + ", but the " + FamilyName(f) +
                          " writes of this updater take " + ByteCountText(written) + " from it: bank " +
                          std::to_string(std::max<std::uint64_t>(cut->Address, backup.size()) / MtkBankBytes) +
                          " is not whole (a cut file, or one read with a shorter --length)";
        return restore;
    }
    if (backup.size() > image) {
        restore.Refusal = "the backup holds " + ByteCountText(backup.size()) + ", more than the " + ByteCountText(image) +
                          " of flash this updater writes: the bytes past them could not be written back";
        return restore;
    }

    SLoadedFirmware& r = restore.Firmware;
    // Copies the updater's firmware to keep its type, layout and bank sizes; the image bytes are
    // then replaced by zeros, so nothing of the updater's own image remains.
    r = f;
    r.FirmwareData.assign(image, 0);
    r.FirmwareDataLength = static_cast<std::uint32_t>(image);
    std::vector<bool> reserved(image, false);
    for (const SYFSReserveBlock& block : f.CurrentFirmware.ReserveBlocks)
        for (std::uint64_t at = block.Address; at < image && at < std::uint64_t{block.Address} + block.Length; ++at)
            reserved[at] = true;
    // Counting marked bytes instead of adding up block lengths counts overlapping blocks once and
    // drops what lies past the image.
    restore.ReservedBytes = static_cast<std::uint64_t>(std::count(reserved.begin(), reserved.end(), true));
    std::vector<bool> sent(image, false);
    for (const SYFSReserveBlock& range : carried) {
        // Both ends are in bounds: the ranges were cut to the image, and the backup was found to
        // reach the end of the last one.
        std::copy_n(backup.begin() + range.Address, range.Length, r.FirmwareData.begin() + range.Address);
        std::fill_n(sent.begin() + range.Address, range.Length, true);
    }
    // Every byte that is not sent: counted when the backup holds it (and the drive does not keep
    // its own there), and left out of the comparison, which looks at what was written only.
    for (std::uint64_t at = 0; at < image;) {
        if (sent[at]) {
            ++at;
            continue;
        }
        const std::uint64_t start = at;
        while (at < image && !sent[at]) {
            // Bytes past the end of a shorter backup are not counted, as there is nothing to lose
            // there.
            if (at < backup.size() && !reserved[at]) {
                ++restore.NotWrittenBack;
                if (backup[at] != 0) ++restore.NotWrittenBackNonZero;
            }
            ++at;
        }
        // Each unsent run becomes one reserve block, added to those copied from the updater. A
        // 131072-byte stride image gets blocks at 65534 and 131070, two bytes each.
        r.CurrentFirmware.ReserveBlocks.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at - start)});
    }
    ClearReservedBlocks(r);
    // Summed after the reserved blocks are cleared, so the sum matches the final bytes. The MTK
    // commits send this value, and the updater's own sum would belong to a different image.
    r.CurrentFirmware.HeaderCheckSum = CheckSum16(r.CurrentImage());
    restore.ImageCheckSum = r.CurrentFirmware.HeaderCheckSum;
    return restore;
}

}  // namespace yfs
