// SPDX-License-Identifier: MIT
#pragma once
// All a flash procedure or the verification may touch: the window's log list and progress bar,
// the application's message pumping and boxes, the drive wait, the 256-byte text buffer, the
// Silent flag and the loaded firmware. The transport (`AtapiTransport`), the drive-control
// commands and the clock (`platform::Clock`) are the process-wide ones.

#include <functional>
#include <optional>
#include <string>

#include "drive/drive_index.h"
#include "drive/drive_wait.h"
#include "firmware/loaded_firmware.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace yfs {

// The stages a flash goes through, for a front end that names them beside the progress bar.
enum class EFlashPhase { Writing, Waiting, ReadingBack, Comparing };

struct SFlashContext {
    ui::IApplication& Application;
    ui::TListBox& ListBox1;
    ui::TProgressBar& ProgressBar1;
    // The window's wait for the drive (status-bar display and repaint included).
    std::function<EDriveWait(EDriveIndex)> WaitDriveReady;
    char* TextBuffer = nullptr;  // TextBufferSize bytes, owned by the window
    bool Silent = false;
    SLoadedFirmware& Firmware;
    // Told as each stage begins; none: nobody listens.
    std::function<void(EFlashPhase)> PhaseChanged;
    // Told as the stage comes to each bank: its place (from 0) among the stage's `count` banks.
    std::function<void(std::uint32_t place, std::uint32_t count)> BankChanged;
};

inline constexpr std::size_t TextBufferSize = 256;

// A procedure's result: none on success, the failure text otherwise.
using TFlashResult = std::optional<std::string>;

}  // namespace yfs
