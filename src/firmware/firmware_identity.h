// SPDX-License-Identifier: MIT
#pragma once
// The firmware's identity, read from the standard INQUIRY data and the hardware-ID block that the
// firmware code carries, and the 16-bit image checksum.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/file_utils.h"
#include "firmware/yfs_parameter.h"

namespace yfs {

// Opens standard INQUIRY data: peripheral device type 5, removable medium, version 0.
inline constexpr std::uint8_t InquiryTemplate[3] = {0x05, 0x80, 0x00};

// What the readers return when the structure they need is missing or cut off by the end of the
// image: longer than every identity field, so it equals no text a drive reports.
inline constexpr std::string_view MissingFirmwareIdentity = "(no INQUIRY data in firmware)";

std::uint16_t CheckSum16(const std::uint8_t* bytes, std::size_t length);
inline std::uint16_t CheckSum16(std::span<const std::uint8_t> bytes)
{
    return CheckSum16(bytes.data(), bytes.size());
}

std::vector<std::size_t> FindInquiryTemplates(std::span<const std::uint8_t> image);
// Blocks with "YOVA" at b and "HW" at b + 16 inside the image; the 2-byte ID at b + 18 may lie
// past the end, and the hardware-ID reader then returns the missing text.
std::vector<std::size_t> FindHardwareIdBlocks(std::span<const std::uint8_t> image);

std::string GetFirmwareModelName(std::span<const std::uint8_t> image);
std::string GetFirmwareVersion(std::span<const std::uint8_t> image, std::uint8_t atapiFlashType);
std::string GetFirmwareVendorInfo(std::span<const std::uint8_t> image, std::uint8_t atapiFlashType);
std::string GetFirmwareHardwareId(std::span<const std::uint8_t> image);

// A failure text from the error table, or none when the firmware passes.
std::optional<std::string> CheckFirmwareData(std::span<const std::uint8_t> image, const SYFSParameter& record,
                                             bool checkSumEnabled, bool availableModelEnabled,
                                             const TLines& availableModels);

}  // namespace yfs
