// SPDX-License-Identifier: MIT
#pragma once
// Names of the codes a failed command leaves behind, as the published standards and the ASPI
// layer name them: the opcode, the sense key, the additional sense code and qualifier, and the
// request block's status bytes. Unknown codes come back as their hex value.

#include <cstdint>
#include <optional>
#include <string>

namespace yfs {

// A code as the names show an unknown one: two hex digits and "h" ("5Ah").
std::string HexCode(std::uint8_t value);
// "TEST UNIT READY", "INQUIRY", ...; the vendor commands by their signature and function byte
// ("vendor YO function A0h"); otherwise "opcode XXh".
std::string CommandName(const std::uint8_t cdb[12]);
// The function byte of a vendor command (the drive maker's signature "YO" in bytes 3 and 4);
// none for any other command.
std::optional<std::uint8_t> VendorFunctionByte(const std::uint8_t cdb[12]);
std::string SenseKeyName(std::uint8_t key);
// "MEDIUM NOT PRESENT", "LOGICAL UNIT NOT READY, LONG WRITE IN PROGRESS", ...; empty when unknown.
std::string AdditionalSenseName(std::uint8_t asc, std::uint8_t ascq);
std::string SrbStatusName(std::uint8_t status);
std::string HostStatusName(std::uint8_t status);
std::string TargetStatusName(std::uint8_t status);
// The system's error of a failed pass-through call by its Win32 name ("ERROR_ACCESS_DENIED");
// an unknown one as "error N".
std::string PlatformErrorName(std::uint32_t error);

}  // namespace yfs
