// SPDX-License-Identifier: MIT
#pragma once
// The window a flash procedure reports into, for tests and benchmarks: the application, the log
// list, the progress bar (Max 65 536), the text buffer, the loaded firmware, and the context over
// them with the plain drive wait.

#include <array>

#include "drive/drive_wait.h"
#include "flash/flash_context.h"
#include "ui/scripted_application.h"

namespace yfs::test {

struct TFlashWindow {
    TFlashWindow() { ProgressBar1.Max = 65536; }
    TFlashWindow(const TFlashWindow&) = delete;
    TFlashWindow& operator=(const TFlashWindow&) = delete;

    ui::TScriptedApplication App;
    ui::TListBox ListBox1{"ListBox1", nullptr};
    ui::TProgressBar ProgressBar1{"ProgressBar1", nullptr};
    std::array<char, TextBufferSize> Text{};
    SLoadedFirmware Firmware;
    SFlashContext Context{App, ListBox1, ProgressBar1, [](EDriveIndex d) { return WaitDriveReady(d, {}); },
                          Text.data(), false, Firmware};
};

}  // namespace yfs::test
