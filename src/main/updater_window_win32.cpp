// The updater window on the Win32 API.

#include <cstdio>
#include <string>

#include "drive/atapi_transport.h"
#include "main/updater_window.h"
#include "platform/single_instance.h"
#include "ui/win32/win32_application.h"
#include "ui/win32/win32_form_window.h"

namespace yfs {

int RunUpdaterWindow(int /*argc*/, char** /*argv*/, const TCreateUpdaterForm& createForm)
{
    ui::TWin32Application::LeaveOwnConsole();

    // The transport finds the drives once, after the window has taken the instance lock.
    TDeferredAtapiTransport drives;
    ui::TWin32Application application;
    std::unique_ptr<TMainForm> owned;
    try {
        owned = createForm(application);
    } catch (const std::exception& error) {
        application.ShowException(error.what());
        return 1;
    }
    TMainForm& form = *owned;
    if (!application.ShowMainForm || application.Terminated) {
        // A refused lock has said why on standard error.
        if (!platform::LastLockRefusal().empty()) return 1;
        if (!application.ActivationOutcome.empty()) {
            std::fprintf(stderr, "yfs-updater: another instance of \"%s\" runs, but it was not brought to the front: %s\n",
                         application.Title.c_str(), application.ActivationOutcome.c_str());
            return 1;
        }
        return 0;
    }

    ui::TWin32FormWindow window(form);
    window.OnClose = [&form] { form.FormClose(); };
    // An exception that escapes a handler is shown in the standard exception box; the window
    // goes on.
    window.OnException = [&application](const std::string& message) { application.ShowException(message); };
    application.SetMainWindow(window.Handle());
    window.Show();
    return application.Run();
}

}  // namespace yfs
