// SPDX-License-Identifier: MIT
#include "sim/sim_firmware_identity.h"

#include <cstring>
#include <vector>

namespace yfs::sim {

namespace {

// The field's bytes up to its first zero byte; empty when the field leaves the image.
std::string Field(const std::uint8_t* image, std::size_t length, std::size_t at, std::size_t width)
{
    // Testing the offset first keeps length - at from wrapping below zero. A field that runs even
    // one byte past the image comes back empty, not cut short.
    if (at > length || width > length - at) return {};
    std::size_t n = 0;
    while (n < width && image[at + n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(image + at), n);
}

// The t >= back test comes first so that the index cannot wrap for a template near the start of
// the image.
bool HasPrefix(const std::uint8_t* image, std::size_t t, std::size_t back, const char* two)
{
    return t >= back && image[t - back] == static_cast<std::uint8_t>(two[0]) &&
           image[t - back + 1] == static_cast<std::uint8_t>(two[1]);
}

}  // namespace

std::optional<SFirmwareIdentity> FindFirmwareIdentity(const std::uint8_t* image, std::size_t length,
                                                      bool revisionFromSecondTemplate)
{
    // A drive reads its identity at every start: the scans jump from one candidate first byte to
    // the next rather than comparing at every offset of the flash.
    std::vector<std::size_t> templates;
    // The bound leaves room for all three template bytes. With length 10 the first search covers
    // offsets 0 to 7, so a hit at 7 can still read 8 and 9. After a hit, the scan resumes one byte
    // further on.
    for (std::size_t i = 0; i + 3 <= length && templates.size() < 2; ++i) {
        const void* found = std::memchr(image + i, 0x05, length - 2 - i);
        if (found == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - image);
        if (image[i + 1] == 0x80 && image[i + 2] == 0x00) templates.push_back(i);
    }
    if (templates.empty() || (revisionFromSecondTemplate && templates.size() < 2)) return std::nullopt;
    const std::size_t t0 = templates[0];
    const std::size_t tk = revisionFromSecondTemplate ? templates[1] : t0;
    SFirmwareIdentity identity;
    identity.Vendor = Field(image, length, t0 + 8, 8);
    identity.Product = Field(image, length, t0 + 16, 16);
    identity.Revision = Field(image, length, tk + 32, 4);
    // With "DC" 12 bytes before the first template, the text is the six bytes from tk - 10. For a
    // single template at 100, "DC" is at 88 and the field at 90 to 95.
    identity.VendorInfo = HasPrefix(image, t0, 12, "DC") && tk >= 10 ? Field(image, length, tk - 10, 6)
                                                                     : Field(image, length, tk + 40, 6);
    // "HW" four bytes before the template leaves two bytes for the ID, directly in front of the
    // 05h.
    identity.InquiryHardwareId = HasPrefix(image, t0, 4, "HW") ? Field(image, length, t0 - 2, 2)
                                                               : Field(image, length, t0 + 38, 2);
    // A block needs 20 bytes: the ID starts at 18 and is two long. A 'Y' that opens no block is
    // stepped over, and BlockHardwareId stays unset when no block matches.
    for (std::size_t b = 0; b + 20 <= length; ++b) {
        const void* found = std::memchr(image + b, 'Y', length - 19 - b);
        if (found == nullptr) break;
        b = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - image);
        if (std::memcmp(image + b, "YOVA", 4) == 0 && image[b + 16] == 'H' && image[b + 17] == 'W') {
            identity.BlockHardwareId = Field(image, length, b + 18, 2);
            break;
        }
    }
    return identity;
}

}  // namespace yfs::sim
