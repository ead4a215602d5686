// The updater executable. It carries the payload buffers and opens the updater window; the
// support options print what this very process loaded from its buffers.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "main/console/console_run.h"
#include "main/updater_form.h"
#include "config/payload_image.h"
#include "config/settings_view.h"
#include "drive/atapi_transport.h"
#include "platform/dynamic_library.h"
#include "ui/scripted_application.h"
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

int PrintUsage(const char* unknown);

// The main window on this executable's own settings and payload buffers, created and started.
std::unique_ptr<yfs::TMainForm> CreateUpdaterForm(yfs::ui::IApplication& application)
{
    auto form = yfs::MakeUpdaterForm(application);
    form->FormCreate();
    return form;
}

// --console [--yes] [FILE]
int RunConsole(int argc, char** argv)
{
    yfs::console::SConsoleOptions options;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--yes") == 0 || std::strcmp(argv[i], "-y") == 0)
            options.Yes = true;
        else if (argv[i][0] != '-' && !options.File)
            options.File = argv[i];
        else
            return PrintUsage(argv[i]);
    }
    return yfs::console::RunConsoleUpdate(options);
}

// Starts the window's logic without showing it and prints what the window would show: every
// message box, the caption, the drive selector, the firmware identity and checksum, whether Start
// is enabled, the status bar and the log.
int PrintStartup()
{
    yfs::ui::TScriptedApplication application;
    yfs::TAtapiImp transport;
    yfs::TScopedAtapiTransport use(transport);
    auto owned = CreateUpdaterForm(application);
    yfs::TMainForm& form = *owned;
    using yfs::EscapeSettingText;
    for (const auto& box : application.Boxes)
        std::printf("box: %s: %s\n", EscapeSettingText(box.Caption).c_str(), EscapeSettingText(box.Text).c_str());
    if (!application.ShowMainForm) std::printf("another instance runs: it was brought to the front\n");
    std::printf("caption: %s\n", EscapeSettingText(form.Caption()).c_str());
    std::printf("mode: %s\n", form.UpdaterMode ? "updater" : "file");
    for (std::size_t i = 0; i < form.SelDevice.Items().size(); ++i)
        std::printf("drive[%zu]: %s\n", i, EscapeSettingText(form.SelDevice.Items()[i]).c_str());
    std::printf("selected: %d\n", form.SelDevice.ItemIndex());
    std::printf("matched:");
    for (auto d : form.MatchedDrives) std::printf(" %u", d);
    std::printf("\nfirmware: %s\n", EscapeSettingText(form.Edit1.Text()).c_str());
    std::printf("checksum: %s\n", EscapeSettingText(form.Edit2.Text()).c_str());
    std::printf("start: %s\n", form.BitBtn2.Enabled() ? "enabled" : "disabled");
    std::printf("status: %s\n", EscapeSettingText(form.StatusBar1.Panels()[0].Text).c_str());
    for (const auto& line : form.ListBox1.Items()) std::printf("log: %s\n", EscapeSettingText(line).c_str());
    return 0;
}

int PrintUsage(const char* unknown)
{
    std::fprintf(stderr,
                 "yfs-updater: unknown option %s\n"
                 "usage: yfs-updater [--version | --settings | --startup | --console --yes [FILE]]\n"
                 "  (no option)  open the updater window\n"
                 "  --version    print the program version and date\n"
                 "  --settings   print the settings this updater starts with\n"
                 "  --startup    start without a window and print what the window would show\n"
                 "  --console --yes [FILE]\n"
                 "               run the update without a window: start up as the window does (FILE\n"
                 "               loaded as the Load button does), press Start on the first drive\n"
                 "               offered, answer every question affirmatively but the restart (No),\n"
                 "               print what the window shows; exit 0 only when the update completed\n",
                 unknown);
    return 2;
}

int RunWindow(int argc, char** argv)
{
    // The transport finds the drives once, before the window is created.
    yfs::TAtapiImp transport;
    yfs::TScopedAtapiTransport use(transport);
    QApplication qt(argc, argv);
    yfs::ui::TQtApplication application;
    auto owned = CreateUpdaterForm(application);
    yfs::TMainForm& form = *owned;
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
    if (argc == 2 && std::strcmp(argv[1], "--startup") == 0) return PrintStartup();
    if (argc >= 2 && std::strcmp(argv[1], "--console") == 0) return RunConsole(argc, argv);
    // Qt's own options (-platform, -display ...) pass through to the window.
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) return PrintUsage(argv[1]);
    return RunWindow(argc, argv);
}
