// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace yfs {

// A drive's row in the transport's device table.
using EDriveIndex = std::uint8_t;

}  // namespace yfs
