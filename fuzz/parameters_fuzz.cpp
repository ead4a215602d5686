// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the parameter text reader, and to the INI readers with sections and
// keys taken from the text itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/parameters.h"
#include "config/settings_view.h"
#include "config/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)yfs::FormatSettingsLines(yfs::LoadParametersFromText(data, size));

    yfs::TLines lines;
    yfs::SplitLines(data, size, lines);
    // Every line serves once as a section and once as a key, so prefixes of real lines are tried.
    const std::size_t tries = lines.size() < 8 ? lines.size() : 8;
    for (std::size_t i = 0; i < tries; ++i) {
        const std::string& section = lines[i];
        const std::string& key = lines[(i + 1) % lines.size()];
        (void)yfs::ReadIniInt(lines, section, key, -1);
        (void)yfs::ReadIniBool(lines, section, key, true);
        (void)yfs::ReadIniString(lines, section, key, "default");
        (void)yfs::ReadIniSection(lines, section);
        (void)yfs::DecimalValue(section);
    }
    (void)yfs::JoinLines(lines);
    return 0;
}
