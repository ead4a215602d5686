// SPDX-License-Identifier: MIT
#pragma once
// The Philips CVT drive image. On disk: a 36-byte identification text, the image data, and two
// big-endian trailer words. In the CVT payload buffer and for the parser: the same file behind a
// 4-byte big-endian length prefix, so "Philips" stands at bytes 4 to 10 and the data at 40.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/yfs_parameter.h"

namespace yfs {

inline constexpr std::string_view CvtSignature = "Philips";
inline constexpr std::size_t CvtIdentLength = 36;
inline constexpr std::size_t CvtOverhead = 40;  // identification text and trailer
inline constexpr std::uint32_t CvtBlockSize = 16384;

// True when bytes 4 to 10 of a length-prefixed buffer are "Philips".
bool IsCvtImage(std::span<const std::uint8_t> buffer);

// True when a CVT file (no length prefix) begins with "Philips".
bool IsCvtFile(std::span<const std::uint8_t> file);

// The length-prefixed form: the file's length as 4 big-endian bytes, then the file.
std::vector<std::uint8_t> MakeLengthPrefixedCvt(std::span<const std::uint8_t> file);

// Fills the record's HeaderCheckSum, SecondCheckWord and IdentText and copies the L - 40 data
// bytes. False, with record and data unchanged, when the length prefix is below 40, the buffer
// does not hold the L + 4 bytes it announces, or `data` is shorter than L - 40.
bool ParseCvtImage(std::span<const std::uint8_t> buffer, SYFSParameter& record, std::span<std::uint8_t> data);

// Why a length-prefixed buffer is not a parseable CVT image; empty when it is.
std::string DescribeCvtProblem(std::span<const std::uint8_t> buffer);

// A whole CVT file is 40 + 16384 x n bytes long, n of 1 or more: the update writes whole 16 KiB
// blocks, and the format has no checksum, so its length is the only sign of a cut file.
bool IsWellFormedCvtLength(std::uint64_t fileLength);

// Why a CVT file of this length (without the length prefix) is not flashed; empty when it is whole.
std::string CvtLengthProblem(std::uint64_t fileLength);

// The number of whole 16 KiB blocks the update run writes for a data length.
inline std::uint32_t CvtBlockCount(std::uint32_t dataLength)
{
    return static_cast<std::uint32_t>((std::uint64_t{dataLength} + CvtOverhead) / CvtBlockSize);
}

}  // namespace yfs
