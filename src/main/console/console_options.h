// SPDX-License-Identifier: MIT
#pragma once
// The switches of `yfs-updater --console`. The one-letter switches are those of the console
// flasher that shares the parameter text: a switch exists only when [Argument enabled] enables
// it, as the window shows a menu command only then, and [Argument default value] gives the state
// a run starts from. Switches for work this updater does not do are known, and refused.

#include <optional>
#include <string>
#include <vector>

#include "config/parameters.h"

namespace yfs::console {

enum class EConsoleAction { Update, Help, Version, OutputDefaultParameterFile };

struct SConsoleOptions {
    EConsoleAction Action = EConsoleAction::Update;
    bool Yes = false;                 // -y: answer every question with its affirmative button
    bool Restart = false;             // --restart: answer Yes to the restart question
    bool Silent = false;              // -s
    bool EraseReservedBlocks = false; // -k
    bool KeepUnusedBlocks = false;    // -u
    std::int32_t Drive = -1;          // -n: the drive index to flash; -1 takes the first drive offered
    bool Json = false;                // --json: one JSON object on standard output at the end
    std::optional<std::string> File;  // a .yfs or .cvt file to load as the Load button does
    std::string ParameterFile;        // -p FILE
    std::optional<std::string> Backup;  // --backup FILE: the drive's current firmware, read before the first write
    std::optional<std::string> Trace;   // --trace FILE: every command sent to a drive, one line each
    std::optional<std::string> Restore; // --restore FILE: a backup's bytes written in place of the firmware
};

// What the command line asks for, or why it cannot be run.
struct SConsoleCommand {
    SConsoleOptions Options;
    std::string Error;  // empty when the command line is good
};

// Reads the arguments after `--console`. The options start from [Argument default value].
SConsoleCommand ParseConsoleArguments(const std::vector<std::string>& arguments, const SParameter& settings);

// The help for the switches `settings` enables: [Updater Help] when the parameter text has it,
// otherwise this front end's own usage text.
std::vector<std::string> ConsoleHelpLines(const SParameter& settings);

}  // namespace yfs::console
