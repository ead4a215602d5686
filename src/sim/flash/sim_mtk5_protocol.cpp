// SPDX-License-Identifier: MIT
// The MTK5 drive (flash type 6): WRITE BUFFER 3Bh. Mode 06h downloads 8 192 bytes at the buffer
// offset bank · 65 536 + piece · 8 192, pieces 0 to 7 in order; mode 07h with offset bank · 65 536
// and no data saves the bank. The drive takes bank 1 first and bank 0 last, and writes its
// flash at the save of bank 0.

#include <algorithm>

#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

namespace {

constexpr std::uint32_t Piece = 8192;
constexpr std::uint32_t PiecesPerBank = 8;

class TMtk5Protocol final : public TSimFlashProtocol {
public:
    std::optional<SFlashAnswer> Take(const SFlashCommand& c, TSimFlash& flash) override
    {
        const std::uint8_t* cdb = c.Cdb;
        if (cdb[0] != 0x3B) return std::nullopt;
        const std::uint32_t offset = static_cast<std::uint32_t>(cdb[3] << 16 | cdb[4] << 8 | cdb[5]);
        const std::uint32_t length = static_cast<std::uint32_t>(cdb[6] << 16 | cdb[7] << 8 | cdb[8]);
        if (cdb[2] != 0 || std::any_of(cdb + 9, cdb + 12, [](std::uint8_t b) { return b != 0; }))
            return FlashRefused();
        const std::uint32_t bank = offset >> 16;
        if (cdb[1] == 0x06) {
            if (length != Piece || c.Length != Piece || c.Direction != EDataDirection::Out || c.Data == nullptr ||
                (offset & 0xFFFF) % Piece != 0)
                return FlashRefused();
            const std::uint32_t piece = (offset & 0xFFFF) / Piece;
            if (!(bank == bank_ && piece == nextPiece_)) {
                if (!(bank == 1 && piece == 0)) return FlashRefused();
                bank_ = 1;
                flash.DropStaging();
            }
            if (!flash.Stage(offset, c.Data, Piece)) return FlashRefused();
            nextPiece_ = piece + 1;
            return SFlashAnswer{};
        }
        if (cdb[1] == 0x07) {
            if (length != 0 || c.Length != 0 || (offset & 0xFFFF) != 0 || bank != bank_ ||
                nextPiece_ != PiecesPerBank)
                return FlashRefused();
            nextPiece_ = 0;
            if (bank == 1) {
                bank_ = 0;
                return SFlashAnswer{};
            }
            flash.Commit();
            bank_ = 1;
            return SFlashAnswer{true, {}, true};
        }
        return FlashRefused();
    }

private:
    std::uint32_t bank_ = 1;       // the bank the drive takes now
    std::uint32_t nextPiece_ = 0;  // the piece it expects next
};

}  // namespace

std::unique_ptr<TSimFlashProtocol> MakeMtk5Protocol()
{
    return std::make_unique<TMtk5Protocol>();
}

}  // namespace yfs::sim
