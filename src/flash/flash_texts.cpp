// SPDX-License-Identifier: MIT
#include "flash/flash_texts.h"

#include <cstdio>

namespace yfs {

// Formats the failure texts that carry numbers into a fixed 64-byte buffer and returns them as
// strings; snprintf would cut a longer text instead of overrunning it.
std::string BankTooLongText(std::uint32_t bank)
{
    char text[64];
    std::snprintf(text, sizeof text, "Bank %u is longer than 65534 bytes!", static_cast<unsigned>(bank));
    return text;
}

std::string BankOutsideImageText(std::uint32_t bank)
{
    char text[64];
    std::snprintf(text, sizeof text, "Bank %u reaches past the end of the firmware!", static_cast<unsigned>(bank));
    return text;
}

std::string CvtFailureText(std::uint8_t byte2, std::uint8_t asc, std::uint8_t ascq)
{
    char text[64];
    // Bytes 05h, 24h and 00h give "(05:24:00)".
    std::snprintf(text, sizeof text, "Firmware update failure (%02X:%02X:%02X)", byte2, asc, ascq);
    return text;
}

}  // namespace yfs
