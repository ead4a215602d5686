// SPDX-License-Identifier: MIT
#pragma once
// A whole firmware file as the maker's tool inspects it: a CVT file (it begins with "Philips") or
// a YFS3 container, parsed into a record and an image, with the reason when it cannot be.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "firmware/yfs_parameter.h"

namespace yfs {

struct SParsedFirmware {
    bool Cvt = false;
    SYFSParameter Record;
    std::vector<std::uint8_t> Image;  // the unpacked image, or the CVT data
    std::uint32_t YfsLength = 0;      // GetYFSLength of the (length-prefixed) buffer
    std::string Error;                // empty when parsed; names "GetYFSLength" when the
                                      // updater's file load refuses the file for its length
};

SParsedFirmware ParseFirmwareFile(std::span<const std::uint8_t> file);

}  // namespace yfs
