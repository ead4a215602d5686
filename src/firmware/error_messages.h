// SPDX-License-Identifier: MIT
#pragma once
// The process-wide table of checking and flashing failure texts: the default texts, or in silent
// mode empty texts. An empty entry still counts as a failure where it is returned.

#include <array>
#include <cstddef>
#include <string_view>

namespace yfs {

inline constexpr std::size_t ErrorMessageCount = 12;

enum EErrorMessage : std::size_t {
    ErrLoadFile = 0,
    ErrCheckSum = 1,
    ErrHardwareId = 2,
    ErrModelName = 3,
    ErrFirmwareVersionNew = 4,
    ErrDriveUnavailable = 5,
    ErrAtapi = 6,
    ErrNewFirmware = 7,
    ErrAtapiFlashNotSupported = 8,
    ErrIdeFlashNotSupported = 9,
    ErrFlashVerify = 10,
    ErrOtherDrives = 11,
};

inline constexpr std::array<std::string_view, ErrorMessageCount> DefaultErrorMessages{
    "Load file error!",
    "Check sum error!",
    "Hardware ID error!",
    "Model name error!",
    "Drive firmware version is new!",
    "This drive is unavailble!",
    "Atapi error!",
    "New firmware error!",
    "Atapi Flash not support!",
    "IDE Flash not support!",
    "Flash Verify Error!",
    "\n\nUnable to update firmware! The action might be corrupt by other ODD drives.\n"
    "Please disconnect other ODD drives and then execute again.\n",
};

// Every entry is empty until the first SelectErrorMessages.
extern std::array<std::string_view, ErrorMessageCount> ErrorMessages;

void SelectErrorMessages(bool silent);

}  // namespace yfs
