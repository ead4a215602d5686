#pragma once
// The updater window: the application object of the window system the executable was built for,
// the main form made and started by `createForm` on it, and its message loop.

#include <functional>
#include <memory>

#include "app/main_form.h"

namespace yfs {

// Makes the main window on the given application and runs its creation handler.
using TFormFactory = std::function<std::unique_ptr<TMainForm>(ui::IApplication&)>;

// Opens the window and runs it until it closes; the process's exit code. A second start of a
// running instance brings that one to the front and ends without a window of its own.
int RunWindow(int argc, char** argv, const TFormFactory& createForm);

}  // namespace yfs
