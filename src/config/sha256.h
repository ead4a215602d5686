// SPDX-License-Identifier: MIT
#pragma once
// SHA-256 of a byte range, for the description written beside a flash backup: it tells a backup
// that is still as it was read from one that was cut or changed since.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace yfs {

using TSha256 = std::array<std::uint8_t, 32>;

TSha256 Sha256(std::span<const std::uint8_t> bytes);

// The 64 lower-case hexadecimal digits of the digest.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace yfs
