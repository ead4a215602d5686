// SPDX-License-Identifier: MIT
#pragma once
// The update run without a window: `yfs-updater --console [switches] [FILE]` starts exactly as
// the window does, on the scripted application, loads FILE as the Load button does, selects the
// drive and presses Start. Questions are asked on the terminal, or answered by -y; what the
// window would show is printed as it happens.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "config/parameters.h"
#include "drive/command_record.h"
#include "main/console/console_interrupt.h"

namespace yfs::console {

// Exit codes a script can use.
inline constexpr int ExitFlashed = 0;       // flashed, and verified when the settings ask for it
inline constexpr int ExitFailed = 1;        // the failure text is on standard error
inline constexpr int ExitUsage = 2;         // a bad command line, or a question with no one to answer it
inline constexpr int ExitNothingToDo = 3;   // no drive fits the firmware
inline constexpr int ExitInterruptedFlash = FlashStoppedExitCode;  // Ctrl-C twice during the flash
inline constexpr int ExitDeclined = 5;       // the flash was not confirmed: nothing was changed
inline constexpr int ExitStopped = 130;     // Ctrl-C before the flash began (SIGTERM 143, SIGHUP 129)

// How often the disc-removal question is answered OK before a run with -y gives up on a disc
// that stays in the drive.
inline constexpr int DiscRemovalAnswers = 3;

// The program a console run belongs to.
struct SConsoleProgram {
    SParameter Settings;      // what the switches and their defaults come from
    std::string VersionLine;  // what -v prints
    // The main window on these settings and payload, not yet created.
    std::function<std::unique_ptr<TMainForm>(ui::IApplication&)> MakeForm;
    // Finds the drives for an update run (at their first use, after the instance lock), printing the transport's
    // start-up messages on `messages` and telling `observer` (when there is one) of every command
    // sent; the drives stay in use while the result is held. None: the drives in use already.
    std::function<std::shared_ptr<void>(std::FILE* messages, std::function<void(const SCommandRecord&)> observer)>
        OpenDrives;
    // The payload buffers hold firmware: settings that start in file mode are then damaged.
    bool CarriesFirmware = false;
};

// Where a console run reads and writes. A column count of 0 means the stream is no terminal.
struct SConsoleIo {
    int In = 0;
    bool InTerminal = false;
    std::FILE* Out = stdout;
    int OutColumns = 0;
    std::FILE* Err = stderr;
    int ErrColumns = 0;
};

// The terminal's standard streams as they are.
SConsoleIo StandardConsoleIo();

// Runs the arguments that follow `--console`; gives the exit code.
int RunConsole(const std::vector<std::string>& arguments, const SConsoleProgram& program, const SConsoleIo& io);

}  // namespace yfs::console
