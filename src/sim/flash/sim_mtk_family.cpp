// SPDX-License-Identifier: MIT
#include "sim/flash/sim_mtk_family.h"

#include <algorithm>
#include <cstring>

namespace yfs::sim {

namespace {

// Sorts the vendor commands for the MTK drives: Take answers the query itself and passes function
// A0h to Commit or to the derived class's Write. Commit compares the data and the sum it was given
// with the staged download before it lets the flash change.
constexpr std::uint32_t QueryLength = 65535;
constexpr std::uint32_t CommitDataLength = 128;

}  // namespace

bool IsMtkVendorBlock(const std::uint8_t* cdb)
{
    return cdb[0] == 0x5A && cdb[1] == 0x00 && cdb[2] == 0x38 && cdb[3] == 'Y' && cdb[4] == 'O';
}

std::optional<SFlashAnswer> TMtkFamilyProtocol::Take(const SFlashCommand& c, TSimFlash& flash)
{
    if (!IsMtkVendorBlock(c.Cdb)) return std::nullopt;
    const std::uint8_t* cdb = c.Cdb;
    if (cdb[5] == 0xA3) {
        const bool zeros = std::all_of(cdb + 6, cdb + 12, [](std::uint8_t b) { return b == 0; });
        if (!zeros || c.Direction != EDataDirection::In || c.Length != QueryLength || c.Data == nullptr)
            return FlashRefused();
        std::memset(c.Data, 0, c.Length);
        c.Data[0] = 'Y';
        c.Data[1] = 'O';
        return SFlashAnswer{};
    }
    if (cdb[5] != 0xA0) return std::nullopt;
    // The bank count tells a commit from a write: after 16 banks byte 7 must be 0x10 + 0xE0 =
    // 0xF0. With any other count the command goes to Write and is judged as a write.
    const bool commit = cdb[6] == commitByte_ && cdb[7] == static_cast<std::uint8_t>(banks_ + 0xE0) &&
                        cdb[8] == 0x00 && cdb[9] == 0x80;
    return commit ? Commit(c, flash) : Write(c, flash);
}

SFlashAnswer TMtkFamilyProtocol::Commit(const SFlashCommand& c, TSimFlash& flash)
{
    if (c.Direction != EDataDirection::Out || c.Length != CommitDataLength || c.Data == nullptr || !BanksComplete())
        return FlashRefused();
    // With nothing staged this makes a zero buffer, so the sum below covers the whole flash size
    // either way.
    const std::vector<std::uint8_t>& staged = flash.Staged();
    // The commit carries the image's first bytes: they must be those the writes brought.
    if (banks_ > 0 && (staged.size() < CommitDataLength || std::memcmp(staged.data(), c.Data, CommitDataLength) != 0))
        return FlashRefused();
    const std::uint16_t headerSum = static_cast<std::uint16_t>(c.Cdb[10] << 8 | c.Cdb[11]);
    if (CheckImageSum && headerSum != flash.StagedSum()) return FlashRefused();
    flash.Commit();
    // The flash has already dropped its staging in Commit, so only the bank count is left to
    // reset; the next download starts at bank 0.
    banks_ = 0;
    return SFlashAnswer{true, {}, true};
}

}  // namespace yfs::sim
