// SPDX-License-Identifier: MIT
#pragma once
// The application object on the Win32 API: message processing at a bounded rate, repainting
// without user input, message boxes, the open and save dialogs, terminate, the standard exception
// box, and the hidden application window by which a second start finds this instance and brings
// it to the front.

#include <cstdint>
#include <string>

#include "ui/application.h"

struct HWND__;

namespace yfs::ui {

class TWin32Application final : public IApplication {
public:
    TWin32Application();
    ~TWin32Application() override;
    TWin32Application(const TWin32Application&) = delete;
    TWin32Application& operator=(const TWin32Application&) = delete;

    void ProcessMessages() override;
    void ProcessPaintMessages() override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned) override;
    void ShowMessage(const std::string& text) override;
    bool Execute(TFileDialog& dialog) override;
    void Terminate() override;
    // Finds the hidden application window of the running instance by its title and brings what
    // that instance shows (its main window, restored if minimised, then any box in front of it)
    // to the front; ActivationOutcome says why not when it returns false.
    bool ActivateRunningInstance(const std::string& title) override;
    // Creates the hidden application window under the title: from now on a second start finds it.
    void ListenForActivation(const std::string& title) override;

    // Runs the message loop until the main window closes or Terminate is called; the exit code.
    int Run();

    // The standard exception box: the message, ending with a full stop, titled with the
    // application title, with an OK button and the error icon.
    void ShowException(const std::string& message);

    // The main window: owner of owned boxes and of the dialogs, and the window whose dialog keys
    // (Tab, Enter) the loop handles.
    void SetMainWindow(HWND__* window) { mainWindow_ = window; }
    HWND__* MainWindow() const { return mainWindow_; }
    HWND__* ApplicationWindow() const { return applicationWindow_; }
    std::string ActivationOutcome;

    // Started from the desktop, the program gets a console of its own that the window does not
    // use: it goes. A console the program was started from stays.
    static void LeaveOwnConsole();

    // A "description|pattern;pattern|..." filter as the common dialogs take it: the parts
    // separated by NUL characters, ending with two.
    static std::string DialogFilter(const std::string& filter);

private:
    HWND__* mainWindow_ = nullptr;
    HWND__* applicationWindow_ = nullptr;
    // Coarse milliseconds of the last processing; the first call always processes.
    std::uint64_t lastPump_ = 0;
    bool pumpedOnce_ = false;
    int exitCode_ = 0;
};

}  // namespace yfs::ui
