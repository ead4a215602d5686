// SPDX-License-Identifier: MIT
#pragma once
// Loading one firmware, the same steps wherever it comes from (a file the user picks, a payload
// buffer of the updater, a file the maker's tool reads): its length, then its parse into a record
// and an image, then, for a CVT image, the length a whole image has. A refused load names the step
// and says why in plain words; each caller shows the step in its own words.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "firmware/yfs_parameter.h"

namespace yfs {

enum class EFirmwareLoadStep {
    Length,     // the header announces no image, or a CVT image holds no data
    Parse,      // the header or the data behind it is not what the length promised
    CvtLength,  // a CVT image that is not 40 + 16384 x n bytes long: cut short or added to
};

struct SFirmwareLoad {
    bool Cvt = false;
    SYFSParameter Record;
    // The unpacked image, or the CVT data; empty when refused before or by the parse. Loaded or
    // not, only a loaded image is ever flashed.
    std::vector<std::uint8_t> Image;
    std::uint32_t YfsLength = 0;      // GetYFSLength of the (length-prefixed) buffer
    std::optional<EFirmwareLoadStep> RefusedAt;
    std::string Failure;  // why, in plain words; for the CVT length step the whole message
    std::string Detail;   // what the header gets wrong, by field and offset, for the maker's tool

    bool Loaded() const { return !RefusedAt; }
};

// A YFS3 container, or a CVT image behind its 4-byte length prefix.
SFirmwareLoad LoadFirmware(std::span<const std::uint8_t> buffer);

// A file as it lies on disk: a CVT file (it begins with "Philips") is given its length prefix.
SFirmwareLoad LoadFirmwareFile(std::span<const std::uint8_t> file);

}  // namespace yfs
