// SPDX-License-Identifier: MIT
#pragma once
// What a drive reports about itself once it runs a firmware: the firmware carries the standard
// INQUIRY data it answers with (opened by 05h 80h 00h) and may carry a "YOVA" hardware-ID block.
// The drive reads them from its flash when its new firmware starts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace yfs::sim {

struct SFirmwareIdentity {
    std::string Vendor;             // 8 bytes from template + 8
    std::string Product;            // 16 bytes from template + 16
    std::string Revision;           // 4 bytes from template + 32 (the second template's for type 7)
    std::string VendorInfo;         // 6 bytes: a "DC" block before the first template, or template + 40
    std::string InquiryHardwareId;  // an "HW" field before the first template, or template + 38
    std::optional<std::string> BlockHardwareId;  // the first "YOVA" ... "HW" block's ID
};

// None when the image holds no INQUIRY template (or only one where the revision needs a second).
std::optional<SFirmwareIdentity> FindFirmwareIdentity(const std::uint8_t* image, std::size_t length,
                                                      bool revisionFromSecondTemplate);

}  // namespace yfs::sim
