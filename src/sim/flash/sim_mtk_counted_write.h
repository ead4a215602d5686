// SPDX-License-Identifier: MIT
#pragma once
// MTK writes with a byte count: 5A 00 38 "YO" A0 05 bank countHi countLo 00 00, the count even,
// 1 to 65 534, the banks in order from 0.

#include "sim/flash/sim_mtk_family.h"

namespace yfs::sim {

class TMtkCountedWriteProtocol : public TMtkFamilyProtocol {
public:
    explicit TMtkCountedWriteProtocol(std::uint8_t commitByte) : TMtkFamilyProtocol(commitByte) {}

protected:
    SFlashAnswer Write(const SFlashCommand& c, TSimFlash& flash) override
    {
        const std::uint8_t* cdb = c.Cdb;
        const std::uint32_t count = static_cast<std::uint32_t>(cdb[8] << 8 | cdb[9]);
        if (cdb[6] != 0x05 || cdb[10] != 0 || cdb[11] != 0 || count == 0 || count > 65534 || (count & 1) != 0 ||
            c.Direction != EDataDirection::Out || c.Length != count || c.Data == nullptr)
            return FlashRefused();
        if (cdb[7] != banks_) {
            if (cdb[7] != 0) return FlashRefused();
            Restart(flash);
        }
        if (!flash.Stage(static_cast<std::uint32_t>(cdb[7]) << 16, c.Data, count)) return FlashRefused();
        ++banks_;
        return {};
    }
};

}  // namespace yfs::sim
