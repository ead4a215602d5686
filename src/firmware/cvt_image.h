#pragma once
// The Philips CVT drive image: on disk an identification text, the image data and two trailer
// words; in the CVT payload buffer the same file behind a 4-byte big-endian length prefix.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace yfs {

inline constexpr std::string_view CvtSignature = "Philips";

// True when a CVT file starts with "Philips" (the file form, without length prefix).
bool IsCvtFile(std::span<const std::uint8_t> file);

// The length-prefixed form: the file's length as 4 big-endian bytes, then the file.
std::vector<std::uint8_t> MakeLengthPrefixedCvt(std::span<const std::uint8_t> file);

}  // namespace yfs
