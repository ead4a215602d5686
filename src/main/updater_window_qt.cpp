// SPDX-License-Identifier: MIT
// The updater window drawn with Qt.

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

#include "main/display_check.h"
#include "app/window_end_request.h"
#include "main/updater_window.h"
#include "drive/atapi_transport.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_form_window.h"

namespace yfs {

namespace {
constexpr int EndRequestCheckMs = 50;
}  // namespace

int RunUpdaterWindow(int argc, char** argv, const TCreateUpdaterForm& createForm)
{
    // Without a display the toolkit would abort; say so and point to the console instead.
    if (const std::optional<std::string> missing = MissingDisplay(argc, argv)) {
        std::fprintf(stderr, "yfs-updater: %s\n", missing->c_str());
        return 2;
    }
    // The transport finds the drives once, after the window has taken the instance lock.
    TDeferredAtapiTransport drives;
    ui::TQtGuiApplication qt(argc, argv);
    ui::TQtApplication application;
    // While a drive command is out, the window goes on repainting and answering the desktop.
    drives.SetWaitPump([&application] { application.ProcessPaintMessages(); });
    // An exception that escapes a handler is shown in the standard exception box; the window
    // goes on.
    qt.OnException = [&application](const std::string& message) { application.ShowException(message); };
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

    ui::TQtFormWindow window(form);
    window.OnClose = [&form] { form.FormClose(); };
    application.SetMainWindow(&window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // A request to end the program is heard between two drive commands during a run, and in the
    // window's loop otherwise.
    TWindowEndRequest endRequest(form);
    application.Pumped = [&endRequest] { endRequest.Check(); };
    QTimer endRequests;
    QObject::connect(&endRequests, &QTimer::timeout, &endRequests, [&endRequest] { endRequest.Check(); });
    endRequests.start(EndRequestCheckMs);
    return qt.exec();
}

}  // namespace yfs
