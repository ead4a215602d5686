// SPDX-License-Identifier: MIT
#pragma once
// The settings record read once from the parameter text at start-up.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/file_utils.h"

namespace yfs {

struct SMainParameter {
    bool Updater = false;
    bool ShowCaption = true;
    std::string ProgramName = "Yova Flash YFS3 Utility";
    bool ShowVersion = true;
    bool ShowDate = true;
};

// [Argument default value]: the initial state of the menu commands.
struct SArgumentDefault {
    bool s = false;
    bool k = false;
    bool u = false;
    bool i = false;
    std::int32_t n = -1;
    std::int32_t a = 1;
    bool y = false;
    bool Disable98AutoInsertNotification = false;
    bool d = true;
    bool g = false;
    bool r = false;
};

// [Argument enabled]: whether each menu command is shown.
struct SArgumentEnabled {
    bool s = true, c = true, b = true, h = true, v = true, e = true, k = true, u = true, i = true, n = true,
         a = true, p = true, m = true, o = true, f = true, t = true, y = true;
    bool Disable98AutoInsertNotification = true;
    bool d = true;
    bool g = false;
    bool r = true;
};

struct SOtherSettings {
    bool CheckSum = true;
    bool HardwareID = true;
    bool ModelName = false;
    bool Version = false;
    bool AvailableModel = false;
    bool FlashProcess = true;
    bool Verify = true;
    bool ImmediateAtapi = false;
    bool WriteNewCode = true;
    bool ErasePadRandom = false;
    std::uint8_t ErasePadChar = 0;
    bool Timer = true;
};

struct SParameter {
    SMainParameter Main;
    SArgumentDefault ArgumentDefault;
    SArgumentEnabled ArgumentEnabled;
    SOtherSettings OtherSettings;
    TLines AvailableModelNames;
    TLines Title;
    TLines FlashHelp;
    TLines UpdaterHelp;
};

// The settings a parameter text gives; no text means the built-in lines.
SParameter LoadParametersFromText(const std::uint8_t* text, std::size_t length);
SParameter LoadParametersFromLines(const TLines& lines);

TLines BuiltInParameterLines();

// Writes the 59 built-in lines, each followed by CR LF, into a new file renamed over `path`
// (WriteFileAtomically); true when they all reached the file, else the reason in `error` when
// given. Shows no message.
bool WriteDefaultParameterFile(const std::string& path, std::string* error = nullptr);

}  // namespace yfs
