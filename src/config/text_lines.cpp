// SPDX-License-Identifier: MIT
#include "config/text_lines.h"

#include <optional>

namespace yfs {

namespace {

// Splits a CR LF text into lines, joins lines back into bytes, and looks up INI values and
// sections in the line list. The integer, bool and string readers share one search, which finds
// the section header first and then the key; the caller's default is used only when one of the two
// is missing, not when the value is empty or no number. No state is kept between calls, so each
// lookup scans the list again from its start.
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;

bool StartsWith(const std::string& line, std::string_view prefix)
{
    return line.size() >= prefix.size() && std::string_view(line).substr(0, prefix.size()) == prefix;
}

// Index of the first line that begins with "[section]", or none.
std::optional<std::size_t> FindSectionHeader(const TLines& lines, std::string_view section)
{
    std::string header;
    header.reserve(section.size() + 2);
    header.append("[").append(section).append("]");
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (StartsWith(lines[i], header)) return i;
    return std::nullopt;
}

// The value text of the key: the rest of the first line after the section header that begins
// with the key, one character after the key skipped whatever it is.
std::optional<std::string_view> FindKeyValue(const TLines& lines, std::string_view section, std::string_view key)
{
    const auto header = FindSectionHeader(lines, section);
    if (!header) return std::nullopt;
    for (std::size_t i = *header + 1; i < lines.size(); ++i) {
        // The first match wins, so where one key is the prefix of another, the order of the lines
        // decides which is read.
        if (!StartsWith(lines[i], key)) continue;
        const std::string_view line = lines[i];
        // For the key "Speed" and the line "Speed=8" this is 6, and the value is "8".
        const std::size_t start = key.size() + 1;
        // A line that is just the key has nothing to skip, and substr would throw past the end. It
        // counts as found with an empty value. The view points into `lines`, so it's valid only
        // while they stay unchanged.
        return start <= line.size() ? line.substr(start) : std::string_view{};
    }
    return std::nullopt;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void SplitLines(const std::uint8_t* text, std::size_t length, TLines& lines)
{
    lines.clear();
    std::size_t start = 0;
    // Written as i + 1 < length because length - 1 would wrap for an empty text. A lone CR or LF
    // stays inside its line.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (text[i] == CR && text[i + 1] == LF) {
            lines.emplace_back(reinterpret_cast<const char*>(text + start), i - start);
            start = i + 2;
            // Steps over the LF; the loop's own increment then lands on the new start.
            ++i;
        }
    }
    if (start < length) lines.emplace_back(reinterpret_cast<const char*>(text + start), length - start);
}

std::vector<std::uint8_t> JoinLines(const TLines& lines)
{
    std::size_t total = 0;
    for (const auto& line : lines) total += line.size() + 2;
    std::vector<std::uint8_t> text;
    text.reserve(total);
    for (const auto& line : lines) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(CR);
        text.push_back(LF);
    }
    return text;
}

std::int32_t DecimalValue(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Unsigned, because signed overflow would be undefined: "4294967297" wraps to 1.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

std::int32_t ReadIniInt(const TLines& lines, std::string_view section, std::string_view key, std::int32_t def)
{
    const auto value = FindKeyValue(lines, section, key);
    return value ? DecimalValue(*value) : def;
}

bool ReadIniBool(const TLines& lines, std::string_view section, std::string_view key, bool def)
{
    const auto value = FindKeyValue(lines, section, key);
    // Text without a leading number counts as 0, so "true" reads as false.
    return value ? DecimalValue(*value) != 0 : def;
}

std::string ReadIniString(const TLines& lines, std::string_view section, std::string_view key, std::string_view def)
{
    const auto value = FindKeyValue(lines, section, key);
    return std::string(value ? *value : def);
}

TLines ReadIniSection(const TLines& lines, std::string_view section)
{
    TLines result;
    const auto header = FindSectionHeader(lines, section);
    if (!header) return result;
    // The empty test guards the access to the first character. Empty lines are kept in the result.
    for (std::size_t i = *header + 1; i < lines.size() && (lines[i].empty() || lines[i][0] != '['); ++i)
        result.push_back(lines[i]);
    return result;
}

}  // namespace yfs
