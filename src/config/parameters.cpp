// SPDX-License-Identifier: MIT
#include "config/parameters.h"

#include <type_traits>

#include "config/default_parameters.h"
#include "config/parameter_fields.h"
#include "config/text_lines.h"

namespace yfs {

// Turns parameter text into a settings record. Bytes are split into lines, which the shared
// visitors then look up field by field; without text the built-in lines are used instead, so both
// routes end in the same loader. The built-in lines are also what a default parameter file is
// written from.
TLines BuiltInParameterLines()
{
    return TLines(DefaultParameterLines.begin(), DefaultParameterLines.end());
}

SParameter LoadParametersFromLines(const TLines& lines)
{
    SParameter p;
    VisitParameterFields(p, [&lines](const SParameterFieldName& name, auto& member, const auto& codeDefault) {
        using T = std::remove_cvref_t<decltype(member)>;
        // The member's type picks the reader at compile time. The byte case keeps the low eight
        // bits, so 256 becomes 0 and -1 becomes 255.
        if constexpr (std::is_same_v<T, bool>)
            member = ReadIniBool(lines, name.Section, name.Key, codeDefault);
        else if constexpr (std::is_same_v<T, std::int32_t>)
            member = ReadIniInt(lines, name.Section, name.Key, codeDefault);
        else if constexpr (std::is_same_v<T, std::uint8_t>)
            member = static_cast<std::uint8_t>(ReadIniInt(lines, name.Section, name.Key, codeDefault) & 0xFF);
        else
            member = ReadIniString(lines, name.Section, name.Key, codeDefault);
    });
    VisitParameterLists(p, [&lines](std::string_view, std::string_view section, TLines& list) {
        list = ReadIniSection(lines, section);
    });
    return p;
}

SParameter LoadParametersFromText(const std::uint8_t* text, std::size_t length)
{
    // Only a null pointer selects the built-in lines; a non-null text of length 0 is still split
    // and loaded.
    if (text == nullptr) return LoadParametersFromLines(BuiltInParameterLines());
    TLines lines;
    SplitLines(text, length, lines);
    return LoadParametersFromLines(lines);
}

bool WriteDefaultParameterFile(const std::string& path, std::string* error)
{
    return WriteTextFile(path, BuiltInParameterLines(), error) != 0;
}

}  // namespace yfs
