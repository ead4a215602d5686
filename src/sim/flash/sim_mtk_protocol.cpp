// SPDX-License-Identifier: MIT
// The MTK drive (flash types 1, 3 and 5): writes carry a byte count (even, at most 65 534) and
// stage it at the start of their bank; the commit has byte 6 = 04h.

#include "sim/flash/sim_mtk_counted_write.h"

namespace yfs::sim {

std::unique_ptr<TSimFlashProtocol> MakeMtkProtocol()
{
    return std::make_unique<TMtkCountedWriteProtocol>(0x04);
}

}  // namespace yfs::sim
