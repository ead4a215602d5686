// SPDX-License-Identifier: MIT
#pragma once
// The application object the form's code uses: message processing, message boxes, the simple
// message dialog, file dialogs, terminate, and finding the window of a running instance.

#include <string>

#include "ui/controls.h"

namespace yfs::ui {

// Message box flags and answers, with the values the window system gives them.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,  // the second button (No, Cancel) is the default
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class IApplication {
public:
    virtual ~IApplication() = default;

    // Dispatches pending window messages. Called very often: cheap when nothing is pending.
    virtual void ProcessMessages() = 0;
    // Repaints: processes pending window messages except user input, so nothing the user does
    // can start a command while the caller waits with the window enabled.
    virtual void ProcessPaintMessages() = 0;
    // A message box; `owned` boxes belong to the application window, others to no window.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned) = 0;
    // The simple message dialog: the text and an OK button, titled with the application title.
    virtual void ShowMessage(const std::string& text) = 0;
    // Runs a file dialog; true when the user confirmed a file name (stored in the dialog).
    virtual bool Execute(TFileDialog& dialog) = 0;
    // Ends the message loop once it runs.
    virtual void Terminate() = 0;
    // Brings the main window of the running instance with this title to the front, restored if
    // it was minimised; false when there is none to be found.
    virtual bool ActivateRunningInstance(const std::string& title) = 0;
    // This process now holds the title: from here on a second start of it can bring what this
    // instance shows to the front, start-up boxes included. Nothing to do without a window system.
    virtual void ListenForActivation(const std::string& /*title*/) {}

    std::string Title;
    bool ShowMainForm = true;
    bool Terminated = false;
};

}  // namespace yfs::ui
