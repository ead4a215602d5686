// SPDX-License-Identifier: MIT
#pragma once
// The built-in defaults that stand in for an empty parameter buffer: the version and date texts
// of this build and the 59 default parameter lines.

#include <array>
#include <cstddef>
#include <string_view>

namespace yfs {

inline constexpr std::string_view ProgramVersion = "v5.04f";
inline constexpr std::string_view ProgramDate = "2005/07/28";

inline constexpr std::size_t DefaultParameterLineCount = 59;

inline constexpr std::array<std::string_view, DefaultParameterLineCount> DefaultParameterLines{{
    "[Main]",
    "Updater=0",
    "ShowCaption=1",
    "ProgramName=Yova Flash YFS3 Utility",
    "ShowVersion=1",
    "ShowDate=1",
    "[Argument default value]",
    "s=0",
    "i=0",
    "n=-1",
    "k=0",
    "u=0",
    "a=1",
    "y=0",
    "d=0",
    "g=0",
    "r=0",
    "Disable98AutoInsertNotification=1",
    "[Argument enabled]",
    "s=1",
    "c=1",
    "b=1",
    "h=1",
    "v=1",
    "e=1",
    "i=1",
    "n=1",
    "k=1",
    "u=1",
    "a=1",
    "p=1",
    "m=1",
    "o=1",
    "f=1",
    "t=1",
    "y=1",
    "d=1",
    "g=1",
    "r=1",
    "Disable98AutoInsertNotification=1",
    "[Other settings]",
    "CheckSum=0",
    "HardwareID=0",
    "ModelName=0",
    "Version=0",
    "AvailableModel=0",
    "FlashProcess=1",
    "Verify=1",
    "ImmediateAtapi=1",
    "WriteNewCode=1",
    "ErasePadRandom=0",
    "ErasePadChar=0",
    "Timer=1",
    "[AvailableModelNames]",
    // 8-character vendor field, 16-character product field, both blank-padded.
    "YOVA    DVD-RW YD-1608  ",
    "YOVA    CD-RW YC-5232   ",
    "[Title]",
    "       -- Compatible with YovaPack v3.02. 2005/06/10",
    "       -- Compatible with YFS Builder v1.15. 2005/05/20",
}};

}  // namespace yfs
