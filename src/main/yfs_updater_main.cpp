// The updater executable. It carries the payload buffers and opens the updater window; the
// support options print what this very process loaded from its buffers.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_form.h"
#include "config/payload_image.h"
#include "config/settings_view.h"
#include "platform/dynamic_library.h"
#include "ui/qt/qt_application.h"
#include "ui/qt/qt_form_window.h"

namespace {

int PrintVersion()
{
    const auto& image = yfs::PayloadImage;
    std::printf("yfs-updater %s %s\n", reinterpret_cast<const char*>(image.ProgramVersionText.data()),
                reinterpret_cast<const char*>(image.ProgramDateText.data()));
    return 0;
}

int PrintSettings()
{
    for (const std::string& line : yfs::FormatSettingsLines(yfs::LoadParameters())) std::printf("%s\n", line.c_str());
    return 0;
}

int PrintUsage(const char* unknown)
{
    std::fprintf(stderr,
                 "yfs-updater: unknown option %s\n"
                 "usage: yfs-updater [--version | --settings]\n"
                 "  (no option)  open the updater window\n"
                 "  --version    print the program version and date\n"
                 "  --settings   print the settings this updater starts with\n",
                 unknown);
    return 2;
}

int RunWindow(int argc, char** argv)
{
    QApplication qt(argc, argv);
    yfs::ui::TQtApplication application;
    application.Title = yfs::platform::ExecutableTitle();
    yfs::TMainForm form(application, [] { return yfs::LoadParameters(); });
    form.FormCreate();
    if (!application.ShowMainForm || application.Terminated) return 0;

    yfs::ui::TQtFormWindow window(form);
    window.OnClose = [&form] { form.FormClose(); };
    application.SetMainWindow(&window);
    application.ListenForActivation(application.Title);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return qt.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return PrintVersion();
    if (argc == 2 && std::strcmp(argv[1], "--settings") == 0) return PrintSettings();
    // Qt's own options (-platform, -display ...) pass through to the window.
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) return PrintUsage(argv[1]);
    return RunWindow(argc, argv);
}
