// SPDX-License-Identifier: MIT
#pragma once
// Raw firmware images that carry a given identity, for demos and tests: filler code bytes with an
// INQUIRY template and, as asked, a "DC" vendor-info block, an "HW" field, a hardware-ID block
// and a second template.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs {

struct SIdentityImageRecipe {
    std::size_t Size = 0x20000;
    std::size_t TemplateOffset = 0x1000;  // at least 12, so a "DC" block fits in front
    std::string Model;                     // 24 bytes: vendor (8) and product (16)
    std::string Revision;                  // 4 bytes
    std::string VendorInfo;                // 6 bytes at template + 40
    std::string TemplateHardwareId;        // 2 bytes at template + 38
    std::optional<std::string> DcVendorInfo;       // "DC" block in front of the template
    std::optional<std::string> HwFieldId;          // "HW" field in front of the template
    std::optional<std::string> HardwareIdBlockId;  // "YOVA" ... "HW" block
    std::size_t HardwareIdBlockOffset = 0x3000;
    std::optional<std::string> SecondRevision;  // a second template (read for MTK6 firmware)
    std::optional<std::string> SecondVendorInfo;
    std::optional<std::string> SecondDcVendorInfo;  // "DC" block in front of the second template
    std::size_t SecondTemplateOffset = 0x2000;
    std::uint32_t Seed = 1;
};

// Fields shorter than their width are zero-padded; longer ones are cut. The filler never holds
// the byte 0x05 or the letter 'Y', so no structure is found where none was placed.
std::vector<std::uint8_t> MakeIdentityImage(const SIdentityImageRecipe& recipe);

}  // namespace yfs
