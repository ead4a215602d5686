// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <type_traits>

#include "config/parameter_fields.h"
#include "config/parameters.h"
#include "config/payload_locator.h"
#include "config/settings_view.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// Prints the settings stored in an updater executable, read from its bytes without running it.
// RunSettings reads the file, locates the payload buffers, takes the parameter text from them and
// parses it; the result goes out as JSON through SettingsJson or as lines through
// FormatSettingsLines. A file that cannot be read or has no payload buffers to locate ends with
// status 1.
struct SSettingsOptions {
    std::string Executable;
    bool Json = false;
};

nlohmann::ordered_json SettingsJson(const SParameter& p)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // The lambda is compiled once per member type: strings are converted to UTF-8, which dump()
    // requires, and other types go in unchanged, so a number or boolean keeps its JSON type.
    VisitParameterFields(p, [&json](const SParameterFieldName& name, const auto& member, const auto&) {
        using T = std::remove_cvref_t<decltype(member)>;
        // The first field of a group creates its object, and later fields of that group join it.
        auto& group = json[std::string(name.Group)];
        if constexpr (std::is_same_v<T, std::string>)
            group[std::string(name.Key)] = Latin1ToUtf8(member);
        else
            group[std::string(name.Key)] = member;
    });
    VisitParameterLists(p, [&json](std::string_view group, std::string_view, const TLines& list) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& line : list) array.push_back(Latin1ToUtf8(line));
        // A list is stored directly under its group name and replaces what was there, so a list
        // must not share its group with single fields.
        json[std::string(group)] = std::move(array);
    });
    return json;
}

int RunSettings(const SSettingsOptions& options)
{
    SReadResult exe = ReadWholeFile(options.Executable);
    if (!exe.Bytes) {
        std::fprintf(stderr, "yfs-tool settings: %s\n", exe.Error.c_str());
        return 1;
    }
    const SLocateResult located = LocatePayloadBuffers(*exe.Bytes);
    if (!located.Payload) {
        std::fprintf(stderr, "yfs-tool settings: %s: %s\n", options.Executable.c_str(), located.Error.c_str());
        return 1;
    }
    // Missing parameter text is no error: the loader then gets a null pointer with length 0, and
    // what it returns is printed like other settings.
    const auto text = LocatedParameterText(*exe.Bytes, *located.Payload);
    const SParameter settings = text ? LoadParametersFromText(text->data(), text->size())
                                     : LoadParametersFromText(nullptr, 0);
    if (options.Json) {
        std::printf("%s\n", SettingsJson(settings).dump(2).c_str());
    } else {
        for (const auto& line : FormatSettingsLines(settings)) std::printf("%s\n", line.c_str());
    }
    return 0;
}

}  // namespace

void AddSettingsCommand(CLI::App& app, int& exitCode)
{
    // Outlives this function through the callback's copy, since CLI11 fills it later, during
    // parsing.
    auto options = std::make_shared<SSettingsOptions>();
    CLI::App* cmd = app.add_subcommand("settings", "print the settings an updater executable will start with");
    cmd->add_option("exe", options->Executable, "the updater executable")->required();
    cmd->add_flag("--json", options->Json, "print JSON");
    cmd->callback([options, &exitCode] { exitCode = RunSettings(*options); });
}

}  // namespace yfs::tool
