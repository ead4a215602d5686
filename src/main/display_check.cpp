// SPDX-License-Identifier: MIT
#include "main/display_check.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace yfs {

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the platform plug-in of that name (options after ':' left out) can draw here.
bool PlatformCanDraw(const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find(':'));
    if (name == "xcb") return Set("DISPLAY");
    if (name.starts_with("wayland")) return Set("WAYLAND_DISPLAY");
    // These draw without a display server: into memory, the frame buffer or a VNC client.
    for (const char* own : {"offscreen", "minimal", "minimalegl", "linuxfb", "eglfs", "vnc", "vkkhrdisplay"})
        if (name == own) return true;
    return false;
}

// The platforms asked for: the -platform option, else QT_QPA_PLATFORM; a list is separated by ';'.
std::string PlatformsAskedFor(int argc, const char* const* argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return argv[i + 1];
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    return variable != nullptr ? variable : "";
}

}  // namespace

std::optional<std::string> MissingDisplay(int argc, const char* const* argv)
{
    const std::string asked = PlatformsAskedFor(argc, argv);
    if (asked.empty()) {
        if (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return std::nullopt;
    } else {
        std::stringstream list(asked);
        for (std::string entry; std::getline(list, entry, ';');)
            if (PlatformCanDraw(entry)) return std::nullopt;
    }
    const std::string why = asked.empty() ? std::string("neither DISPLAY nor WAYLAND_DISPLAY is set")
                                          : "the platform \"" + asked + "\" cannot draw here";
    return "there is no display to open the window on (" + why +
           "): run the update without a window with `yfs-updater --console` (`yfs-updater --console --help` lists "
           "its switches)";
}

}  // namespace yfs
