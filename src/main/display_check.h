// SPDX-License-Identifier: MIT
#pragma once
// Whether the window can open at all: without a display the toolkit aborts the program, so the
// updater looks first and points to the console instead.

#include <optional>
#include <string>

namespace yfs {

// Why no window can be opened (no display, none of the platforms named can draw), or none when
// one can. Looks at the toolkit's -platform option among the arguments, QT_QPA_PLATFORM, DISPLAY
// and WAYLAND_DISPLAY.
std::optional<std::string> MissingDisplay(int argc, const char* const* argv);

}  // namespace yfs
