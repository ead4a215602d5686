// SPDX-License-Identifier: MIT
// The updater executable. It carries the payload buffers and opens the updater window; the
// support options print what this very process loaded from its buffers.

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "main/console/console_run.h"
#include "main/updater_form.h"
#include "main/updater_window.h"
#include "config/payload_image.h"
#include "config/release_version.h"
#include "config/settings_view.h"
#include "drive/atapi_transport.h"
#include "platform/dynamic_library.h"
#include "platform/file_names.h"
#include "platform/single_instance.h"
#include "ui/scripted_application.h"

namespace {

std::string VersionLine()
{
    const auto& image = yfs::PayloadImage;
    return std::string("yfs-updater ") + reinterpret_cast<const char*>(image.ProgramVersionText.data()) + " " +
           reinterpret_cast<const char*>(image.ProgramDateText.data());
}

// The program's release, then the updater's own version text, which -v of --console prints too.
int PrintVersion()
{
    std::printf("yfs-updater %s\n%s\n", yfs::ReleaseVersion(), VersionLine().c_str());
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
    form->UpdaterVersionLine = VersionLine();
    form->FormCreate();
    return form;
}

// --console [switches] [FILE]
int RunConsole(int argc, char** argv)
{
    yfs::console::SConsoleProgram program;
    program.Settings = yfs::LoadParameters();
    program.VersionLine = VersionLine();
    program.CarriesFirmware = yfs::PayloadCarriesFirmware();
    program.MakeForm = [](yfs::ui::IApplication& application) { return yfs::MakeUpdaterForm(application); };
    // The drives are found once, only for an update run, and only after the window has taken
    // the instance lock.
    program.OpenDrives = [](std::FILE* messages,
                            std::function<void(const yfs::SCommandRecord&)> observer) -> std::shared_ptr<void> {
        yfs::STransportOptions options;
        options.CommandObserver = std::move(observer);
        options.Print = [messages](const std::string& line) {
            std::fprintf(messages, "%s\n", line.c_str());
            std::fflush(messages);
        };
        return std::make_shared<yfs::TDeferredAtapiTransport>(std::move(options));
    };
    return yfs::console::RunConsole(std::vector<std::string>(argv + 2, argv + argc), program,
                                    yfs::console::StandardConsoleIo());
}

// Whether the user sees `control`: it and every control it stands in are visible.
bool Shown(const yfs::ui::TControl& control)
{
    for (const yfs::ui::TControl* c = &control; c != nullptr; c = c->Parent())
        if (!c->Visible()) return false;
    return true;
}

// "name: " for a control the window shows, "name (hidden): " for one it hides.
std::string Label(const char* name, const yfs::ui::TControl& control)
{
    return std::string(name) + (Shown(control) ? ": " : " (hidden): ");
}

// Starts the window's logic without showing it and prints what the window would show: every
// message box, the caption, the drive selector, the firmware identity and checksum (marked hidden
// where the window hides them), whether Start is enabled, the status bar and the log. It holds
// the instance lock like the window, as it queries the same drives, but never raises anything:
// beside a running window it refuses to run.
int PrintStartup()
{
    yfs::ui::TScriptedApplication application;
    yfs::TDeferredAtapiTransport drives;  // scanned after the instance lock is taken
    auto owned = CreateUpdaterForm(application);
    yfs::TMainForm& form = *owned;
    if (!application.ShowMainForm) {
        // A refused lock has said why on standard error.
        if (yfs::platform::LastLockRefusal().empty())
            std::fprintf(stderr,
                         "yfs-updater --startup: another instance of \"%s\" runs; the start-up view does not run "
                         "beside it, as both would send commands to the same drives\n",
                         application.Title.c_str());
        return 1;
    }
    using yfs::EscapeSettingText;
    for (const auto& box : application.Boxes)
        std::printf("box: %s: %s\n", EscapeSettingText(box.Caption).c_str(), EscapeSettingText(box.Text).c_str());
    std::printf("caption: %s\n", EscapeSettingText(form.Caption()).c_str());
    std::printf("mode: %s\n", form.UpdaterMode ? "updater" : "file");
    for (std::size_t i = 0; i < form.SelDevice.Items().size(); ++i)
        std::printf("drive[%zu]: %s\n", i, EscapeSettingText(form.SelDevice.Items()[i]).c_str());
    std::printf("selected: %d\n", form.SelDevice.ItemIndex());
    std::printf("matched:");
    for (auto d : form.MatchedDrives) std::printf(" %u", d);
    std::printf("\n%s%s\n", Label("firmware", form.Edit1).c_str(), EscapeSettingText(form.Edit1.Text()).c_str());
    std::printf("%s%s\n", Label("checksum", form.Edit2).c_str(), EscapeSettingText(form.Edit2.Text()).c_str());
    std::printf("start: %s\n", form.BitBtn2.Enabled() ? "enabled" : "disabled");
    std::printf("status: %s\n", EscapeSettingText(form.StatusBar1.Panels()[0].Text).c_str());
    for (const auto& line : form.ListBox1.Items()) std::printf("log: %s\n", EscapeSettingText(line).c_str());
    return 0;
}

constexpr const char* UsageText =
    "usage: yfs-updater [--version | --settings | --startup | --console [switches] [FILE] | --help]\n"
    "  (no option)  open the updater window\n"
    "  --version    print the program's release, then the updater's version and date\n"
    "  --settings   print the settings this updater starts with\n"
    "  --startup    start without a window and print what the window would show\n"
    "  --console [switches] [FILE]\n"
    "               run the update without a window, asking the questions on the terminal\n"
    "               (-y answers them); yfs-updater --console --help lists the switches and the\n"
    "               exit codes\n"
    "  --help       print this text\n";

int PrintUsage(const char* unknown)
{
    std::fprintf(stderr, "yfs-updater: unknown option %s\n%s", unknown, UsageText);
    return 2;
}

int PrintHelp()
{
    std::fputs(UsageText, stdout);
    return 0;
}

}  // namespace

int Main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return PrintVersion();
    if (argc == 2 && std::strcmp(argv[1], "--settings") == 0) return PrintSettings();
    if (argc == 2 && std::strcmp(argv[1], "--startup") == 0) return PrintStartup();
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return PrintHelp();
    if (argc >= 2 && std::strcmp(argv[1], "--console") == 0) return RunConsole(argc, argv);
    // Qt's own options (-platform, -display ...) pass through to the window.
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) return PrintUsage(argv[1]);
    return yfs::RunUpdaterWindow(argc, argv, CreateUpdaterForm);
}

int main(int argc, char** argv)
{
    // File names on the command line in any language.
    yfs::platform::TUtf8Arguments arguments(argc, argv);
    return Main(arguments.Count(), arguments.Values());
}
