// SPDX-License-Identifier: MIT
#pragma once
// The updater's window, drawn by whichever toolkit this build has: the same main-window logic,
// created by the caller's function once the toolkit's application object exists.

#include <functional>
#include <memory>
#include <string>

#include "app/main_form.h"

namespace yfs {

using TCreateUpdaterForm = std::function<std::unique_ptr<TMainForm>(ui::IApplication&)>;

// Opens the window and runs it until it is closed; the program's exit status. `createForm` makes
// and starts the window's logic on the toolkit's application (it may throw).
int RunUpdaterWindow(int argc, char** argv, const TCreateUpdaterForm& createForm);

// The exit status of a start whose window logic decided not to show the window: 1 when the
// instance lock was refused (said already on standard error) or a running instance could not be
// brought to the front (`activationOutcome` says why; said here), 0 when it was.
int StartWithoutWindow(const ui::IApplication& application, const std::string& activationOutcome);

}  // namespace yfs
