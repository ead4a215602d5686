// SPDX-License-Identifier: MIT
// The MTK6 drive (flash type 7): every bank in two 32 768-byte halves, bytes 8-9 the half's
// offset in its bank (0000h, then 8000h); the commit has byte 6 = 04h.

#include "sim/flash/sim_mtk_family.h"

namespace yfs::sim {

namespace {

// Takes each 64 KiB bank as two writes, low half then high half, within the command framing the
// MTK drives share. Write stages a half and counts the bank only after its second one, so
// BanksComplete can hold back a commit that arrives between the halves.
constexpr std::uint32_t HalfBank = 32768;

class TMtk6Protocol final : public TMtkFamilyProtocol {
public:
    TMtk6Protocol() : TMtkFamilyProtocol(0x04) {}
    bool RevisionFromSecondTemplate() const override { return true; }

protected:
    SFlashAnswer Write(const SFlashCommand& c, TSimFlash& flash) override
    {
        const std::uint8_t* cdb = c.Cdb;
        const bool firstHalf = cdb[8] == 0x00 && cdb[9] == 0x00;
        const bool secondHalf = cdb[8] == 0x80 && cdb[9] == 0x00;
        if (cdb[6] != 0x05 || cdb[10] != 0 || cdb[11] != 0 || !(firstHalf || secondHalf) ||
            c.Direction != EDataDirection::Out || c.Length != HalfBank || c.Data == nullptr)
            return FlashRefused();
        const bool expected = cdb[7] == banks_ && secondHalf == inSecondHalf_;
        if (!expected) {
            if (cdb[7] != 0 || !firstHalf) return FlashRefused();
            Restart(flash);
            // Restart resets only the base class's state, so the half has to be reset here.
            inSecondHalf_ = false;
        }
        // The second half of bank 2 goes to 0x20000 + 0x8000 = 0x28000.
        const std::uint32_t address = (static_cast<std::uint32_t>(cdb[7]) << 16) + (secondHalf ? HalfBank : 0);
        if (!flash.Stage(address, c.Data, HalfBank)) return FlashRefused();
        // The position moves only after Stage succeeded, so a refused half can be sent again.
        inSecondHalf_ = firstHalf;
        if (secondHalf) ++banks_;
        return {};
    }
    bool BanksComplete() const override { return !inSecondHalf_; }

private:
    bool inSecondHalf_ = false;
};

}  // namespace

std::unique_ptr<TSimFlashProtocol> MakeMtk6Protocol()
{
    return std::make_unique<TMtk6Protocol>();
}

}  // namespace yfs::sim
