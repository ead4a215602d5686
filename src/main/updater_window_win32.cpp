// SPDX-License-Identifier: MIT
// The updater window on the Win32 API.

#include <string>

#include "drive/atapi_transport.h"
#include "main/updater_window.h"
#include "ui/win32/win32_application.h"
#include "ui/win32/win32_form_window.h"

namespace yfs {

namespace {

// What the system shows beside the window when the session is to end while the drive is written.
constexpr const char* DriveWritingReason =
    "The drive's firmware is being written. Do not turn off or restart the computer until the updater says it is done.";

}  // namespace

int RunUpdaterWindow(int /*argc*/, char** /*argv*/, const TCreateUpdaterForm& createForm)
{
    ui::TWin32Application::LeaveOwnConsole();

    // The transport finds the drives once, after the window has taken the instance lock.
    TDeferredAtapiTransport drives;
    ui::TWin32Application application;
    // While a drive command is out, the window goes on repainting and answering the system.
    drives.SetWaitPump([&application] { application.ProcessPaintMessages(); });
    std::unique_ptr<TMainForm> owned;
    try {
        owned = createForm(application);
    } catch (const std::exception& error) {
        application.ShowException(error.what());
        return 1;
    }
    TMainForm& form = *owned;
    if (!application.ShowMainForm || application.Terminated)
        return StartWithoutWindow(application, application.ActivationOutcome);

    ui::TWin32FormWindow window(form);
    window.OnClose = [&form] { form.FormClose(); };
    form.DriveWritingChanged = [&window](bool writing) { window.BlockEndOfSession(writing, DriveWritingReason); };
    // An exception that escapes a handler is shown in the standard exception box; the window
    // goes on.
    window.OnException = [&application](const std::string& message) { application.ShowException(message); };
    application.SetMainWindow(window.Handle());
    window.Show();
    return application.Run();
}

}  // namespace yfs
