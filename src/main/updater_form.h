// SPDX-License-Identifier: MIT
#pragma once
// The updater's main window on this executable's own settings and payload buffers: made in one
// place for the window, the console run and the start-up view.

#include <memory>

#include "app/main_form.h"

namespace yfs {

// The window object, not yet created: the caller may attach its view, then runs FormCreate.
std::unique_ptr<TMainForm> MakeUpdaterForm(ui::IApplication& application);

// True when this executable's payload buffers hold firmware: a CVT image or a YFS3 container.
bool PayloadCarriesFirmware();

}  // namespace yfs
