// SPDX-License-Identifier: MIT
#pragma once
// Fixed-format sense data, decoded in one place: the sense key, the additional sense code and
// its qualifier, and the progress word a busy drive reports in bytes 5-6. Header only and
// without includes of the project: the pass-through reads it below the drive layer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace yfs {

struct SSenseData {
    // The bytes carry a fixed-format sense record (response code 70h or 71h, with or without the
    // valid bit). A failed command with no such record got no answer from the drive at all.
    bool Present = false;
    std::uint8_t Byte2 = 0;  // the whole byte: flag bits and the sense key
    std::uint8_t Key = 0;    // its low four bits
    std::uint8_t Asc = 0;
    std::uint8_t Ascq = 0;
    std::uint16_t Progress = 0;  // bytes 5-6, high byte first
};

// Decodes as much as the bytes hold; fields past their end read as zero.
inline SSenseData DecodeSense(std::span<const std::uint8_t> bytes)
{
    auto at = [&bytes](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    SSenseData sense;
    sense.Present = (at(0) & 0x7E) == 0x70;
    sense.Byte2 = at(2);
    sense.Key = static_cast<std::uint8_t>(sense.Byte2 & 0x0F);
    sense.Asc = at(12);
    sense.Ascq = at(13);
    sense.Progress = static_cast<std::uint16_t>((at(5) << 8) | at(6));
    return sense;
}

inline constexpr std::uint8_t SenseKeyNotReady = 0x02;
inline constexpr std::uint8_t SenseKeyIllegalRequest = 0x05;
inline constexpr std::uint8_t SenseKeyUnitAttention = 0x06;
inline constexpr std::uint8_t AscBecomingReady = 0x04;  // logical unit not ready, with a cause in the ASCQ
inline constexpr std::uint8_t AscMediumMayHaveChanged = 0x28;
inline constexpr std::uint8_t AscMediumNotPresent = 0x3A;

}  // namespace yfs
