#include "config/settings_view.h"

#include <cstdio>
#include <type_traits>

#include "config/parameter_fields.h"

namespace yfs {

namespace {

std::string Escape(std::string_view text, bool keepLineFeeds)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && !(keepLineFeeds && c == '\n')) || b == 0x7F || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string EscapeSettingText(std::string_view text)
{
    return Escape(text, false);
}

std::string EscapeTerminalText(std::string_view text)
{
    return Escape(text, true);
}

TLines FormatSettingsLines(const SParameter& p)
{
    TLines out;
    VisitParameterFields(p, [&out](const SParameterFieldName& name, const auto& member, const auto&) {
        using T = std::remove_cvref_t<decltype(member)>;
        std::string value;
        if constexpr (std::is_same_v<T, bool>)
            value = member ? "1" : "0";
        else if constexpr (std::is_same_v<T, std::string>)
            value = EscapeSettingText(member);
        else
            value = std::to_string(member);
        out.push_back(std::string(name.Group) + "." + std::string(name.Key) + "=" + value);
    });
    VisitParameterLists(p, [&out](std::string_view group, std::string_view, const TLines& list) {
        for (std::size_t i = 0; i < list.size(); ++i)
            out.push_back(std::string(group) + "[" + std::to_string(i) + "]=" + EscapeSettingText(list[i]));
    });
    return out;
}

}  // namespace yfs
