// SPDX-License-Identifier: MIT
#include "config/settings_view.h"

#include <cstdio>
#include <type_traits>

#include "config/parameter_fields.h"

namespace yfs {

namespace {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    // Plain char may be signed, so bytes are compared as unsigned; otherwise 0xC3 would be
    // negative and miss every range below.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0x80 to 0xBF can only continue a sequence, and 0xC0 and 0xC1 could only start an overlong
    // form of an ASCII character, so two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Below 0xA0 the second byte would make an overlong form: E0 80 80 would be a three-byte
        // spelling of U+0000.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // This must come before the reads of the following bytes. `at` has to lie inside the text, or
    // the unsigned subtraction wraps.
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char byte)
{
    // Room for the backslash, the x, two digits and the terminating zero: 0x1B becomes \x1B.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    out += hex;
}

// Control bytes (C0, DEL, and the C1 controls U+0080 to U+009F), bytes that are no well-formed
// UTF-8, and the backslash unless kept, become \xNN; other characters are kept.
std::string Escape(std::string_view text, bool keepLineFeeds, bool keepBackslash)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            const bool control = (b < 0x20 && !(keepLineFeeds && b == '\n')) || b == 0x7F;
            if (control || (b == '\\' && !keepBackslash))
                AppendHex(out, b);
            else
                out += static_cast<char>(b);
            ++at;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, at);
        // A length of 2 already guarantees that the second byte exists. U+0085, stored as C2 85,
        // is valid UTF-8 but a control, so it comes out as \xC2\x85.
        const bool c1 = length == 2 && b == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        // Only the one bad byte is consumed, so the scan picks up again at the next: C3 41 gives
        // \xC3 and then a plain A.
        if (length == 0) {
            AppendHex(out, b);
            ++at;
        } else if (c1) {
            AppendHex(out, b);
            AppendHex(out, static_cast<unsigned char>(text[at + 1]));
            at += 2;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace

std::string EscapeSettingText(std::string_view text)
{
    // The backslash is escaped too, so a value that really contains the four characters \x0A
    // prints as \x5Cx0A and can't be taken for a line feed.
    return Escape(text, false, false);
}

std::string EscapeTerminalLine(std::string_view text)
{
    return Escape(text, false, true);
}

std::string EscapeTerminalText(std::string_view text)
{
    return Escape(text, true, true);
}

TLines FormatSettingsLines(const SParameter& p)
{
    TLines out;
    VisitParameterFields(p, [&out](const SParameterFieldName& name, const auto& member, const auto&) {
        using T = std::remove_cvref_t<decltype(member)>;
        std::string value;
        // The choice is made at compile time for each member's type. Whatever is neither bool nor
        // string must be a type std::to_string accepts.
        if constexpr (std::is_same_v<T, bool>)
            value = member ? "1" : "0";
        else if constexpr (std::is_same_v<T, std::string>)
            value = EscapeSettingText(member);
        else
            value = std::to_string(member);
        out.push_back(std::string(name.Group) + "." + std::string(name.Key) + "=" + value);
    });
    // The list sections come after all the single fields, numbered from 0; an empty list adds no
    // line.
    VisitParameterLists(p, [&out](std::string_view group, std::string_view, const TLines& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(std::string(group) + "[" + std::to_string(i) + "]=" + EscapeSettingText(list[i]));
    });
    return out;
}

std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two bytes are enough for 0x80 to 0xFF: the top two bits go into the lead and the low
            // six into the second byte, so 0xE9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string ByteCountText(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace yfs
