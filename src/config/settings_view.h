#pragma once
// The support view of a settings record: one "Group.key=value" line per member in record order,
// list sections as "Group[i]=line".

#include <string>
#include <string_view>

#include "config/parameters.h"

namespace yfs {

TLines FormatSettingsLines(const SParameter& p);

// A text value as printed in the view: control bytes and the backslash are written as \xNN so
// that every member stays on one line; other bytes are kept.
std::string EscapeSettingText(std::string_view text);

// The same escaping for a text shown on a terminal over several lines (a message box): line feeds
// are kept, every other control byte is escaped.
std::string EscapeTerminalText(std::string_view text);

}  // namespace yfs
