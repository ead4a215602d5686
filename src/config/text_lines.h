// SPDX-License-Identifier: MIT
#pragma once
// The parameter text: lines separated by CR LF, read with the system's own INI rules. Section
// headers and keys match as byte-wise, case-sensitive prefixes; nothing is trimmed; a key search
// runs on past the end of its section to the end of the text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/file_utils.h"

namespace yfs {

// Empties `lines`, then fills it with the lines of the text. Only CR LF separates lines; a text
// ending in CR LF gives no empty last line; an empty text gives no line.
void SplitLines(const std::uint8_t* text, std::size_t length, TLines& lines);

// Every line followed by CR LF, no terminating zero.
std::vector<std::uint8_t> JoinLines(const TLines& lines);

std::int32_t ReadIniInt(const TLines& lines, std::string_view section, std::string_view key, std::int32_t def);
bool ReadIniBool(const TLines& lines, std::string_view section, std::string_view key, bool def);
std::string ReadIniString(const TLines& lines, std::string_view section, std::string_view key,
                          std::string_view def);

// The lines after the section header up to the next line that starts with '['.
TLines ReadIniSection(const TLines& lines, std::string_view section);

// The decimal rule of the key readers: leading white space, an optional sign, then digits up to
// the first other character; 0 without a digit. Wraps modulo 2^32 like the classic C conversion.
std::int32_t DecimalValue(std::string_view text);

}  // namespace yfs
