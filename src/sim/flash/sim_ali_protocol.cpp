// SPDX-License-Identifier: MIT
// The ALI drive: 16 KiB blocks FD 07 "DEZA", each with its own byte sum, the image sum, its
// number from 1 and the block count; the last block closes the download.

#include <cstring>

#include "sim/flash/sim_block_download.h"
#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

namespace {

class TAliProtocol final : public TSimFlashProtocol {
public:
    TAliProtocol() { download_.FirstNumber = 1; }

    std::optional<SFlashAnswer> Take(const SFlashCommand& c, TSimFlash& flash) override
    {
        const std::uint8_t* cdb = c.Cdb;
        if (cdb[0] != 0xFD) return std::nullopt;
        if (cdb[1] != 0x07 || std::memcmp(cdb + 2, "DEZA", 4) != 0 || c.Direction != EDataDirection::Out ||
            c.Length != DownloadBlockSize || c.Data == nullptr || cdb[11] == 0)
            return FlashRefused();
        const std::uint16_t blockSum = static_cast<std::uint16_t>(cdb[6] << 8 | cdb[7]);
        const std::uint16_t imageSum = static_cast<std::uint16_t>(cdb[8] << 8 | cdb[9]);
        if (!download_.Continues(cdb[10], cdb[11], imageSum)) {
            if (cdb[10] != 1) return FlashRefused();
            download_.Start(cdb[11], imageSum, flash);
        }
        if (ByteSum16(c.Data, c.Length) != blockSum || !download_.Stage(c.Data, flash)) return FlashRefused();
        if (!download_.Complete(flash)) return SFlashAnswer{};
        if (CheckImageSum && flash.StagedSum() != imageSum) {
            download_.Start(0, 0, flash);
            return FlashRefused();
        }
        flash.Commit();
        download_.Received = 0;
        return SFlashAnswer{true, {}, true};
    }

private:
    SBlockDownload download_;
};

}  // namespace

std::unique_ptr<TSimFlashProtocol> MakeAliProtocol()
{
    return std::make_unique<TAliProtocol>();
}

}  // namespace yfs::sim
