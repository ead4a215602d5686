// SPDX-License-Identifier: MIT
#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

// Turns the configured flash type into a new protocol object; types 1, 3 and 5 share one class,
// and unmatched text gives a null pointer.
std::unique_ptr<TSimFlashProtocol> MakeFlashProtocol(const std::string& type)
{
    if (type == "1" || type == "3" || type == "5") return MakeMtkProtocol();
    if (type == "2") return MakeAliProtocol();
    if (type == "4") return MakeMtk3Protocol();
    if (type == "6") return MakeMtk5Protocol();
    if (type == "7") return MakeMtk6Protocol();
    if (type == "cvt") return MakeCvtProtocol();
    return nullptr;
}

}  // namespace yfs::sim
