// SPDX-License-Identifier: MIT
// The MTK3 drive (flash type 4): the MTK writes, a commit with byte 6 = 05h, and NOT READY with
// ASCQ 08h while it writes its new firmware.

#include "sim/flash/sim_mtk_counted_write.h"

namespace yfs::sim {

namespace {

class TMtk3Protocol final : public TMtkCountedWriteProtocol {
public:
    TMtk3Protocol() : TMtkCountedWriteProtocol(0x05) {}
    std::uint8_t BusyAscq() const override { return 0x08; }
};

}  // namespace

std::unique_ptr<TSimFlashProtocol> MakeMtk3Protocol()
{
    return std::make_unique<TMtk3Protocol>();
}

}  // namespace yfs::sim
