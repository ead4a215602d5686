// SPDX-License-Identifier: MIT
#pragma once
// The support view of a settings record: one "Group.key=value" line per member in record order,
// list sections as "Group[i]=line".

#include <cstdint>
#include <string>
#include <string_view>

#include "config/parameters.h"

namespace yfs {

TLines FormatSettingsLines(const SParameter& p);

// A text value as printed in the view: control characters (C0, DEL and the C1 controls U+0080 to
// U+009F), bytes that are no well-formed UTF-8, and the backslash are written as \xNN so that
// every member stays on one line and reads back unchanged; other characters are kept.
std::string EscapeSettingText(std::string_view text);

// A text on one line of a terminal: the same, but a backslash is kept, so that a path reads as
// the system writes it.
std::string EscapeTerminalLine(std::string_view text);

// A byte text (system code page) as UTF-8 for JSON output: each byte is taken as Latin-1.
std::string Latin1ToUtf8(const std::string& bytes);

// A count of bytes as the texts say it: "1 byte", "65536 bytes".
std::string ByteCountText(std::uint64_t count);

// A text shown on a terminal over several lines (a message box): line feeds are kept too.
std::string EscapeTerminalText(std::string_view text);

}  // namespace yfs
