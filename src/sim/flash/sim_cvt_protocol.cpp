// SPDX-License-Identifier: MIT
// The CVT drive: 16 KiB blocks FA w1 w2 n 01 w1 w2 c, each word low byte first and twice, the
// block index from 0 and the block count; the last block closes the download.

#include <cstring>

#include "sim/flash/sim_block_download.h"
#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

namespace {

class TCvtProtocol final : public TSimFlashProtocol {
public:
    std::optional<SFlashAnswer> Take(const SFlashCommand& c, TSimFlash& flash) override
    {
        const std::uint8_t* cdb = c.Cdb;
        if (cdb[0] != 0xFA) return std::nullopt;
        if (cdb[6] != 0x01 || std::memcmp(cdb + 1, cdb + 7, 4) != 0 || c.Direction != EDataDirection::Out ||
            c.Length != DownloadBlockSize || c.Data == nullptr || cdb[11] == 0)
            return FlashRefused();
        const std::uint32_t words =
            static_cast<std::uint32_t>(cdb[1] | cdb[2] << 8) << 16 | static_cast<std::uint32_t>(cdb[3] | cdb[4] << 8);
        if (!download_.Continues(cdb[5], cdb[11], words)) {
            if (cdb[5] != 0) return FlashRefused();
            download_.Start(cdb[11], words, flash);
        }
        if (!download_.Stage(c.Data, flash)) return FlashRefused();
        if (!download_.Complete(flash)) return SFlashAnswer{};
        flash.Commit();
        download_.Received = 0;
        return SFlashAnswer{true, {}, true};
    }

private:
    SBlockDownload download_;
};

}  // namespace

std::unique_ptr<TSimFlashProtocol> MakeCvtProtocol()
{
    return std::make_unique<TCvtProtocol>();
}

}  // namespace yfs::sim
