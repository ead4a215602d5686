// SPDX-License-Identifier: MIT
#include "app/window_end_request.h"

#include <atomic>
#include <string>

#include "app/main_form.h"

namespace yfs {

namespace {

// The signal heard and not yet acted on; -1 for none. The hook may run on any thread.
std::atomic<int> pending{-1};

void Hear(platform::ESignal which)
{
    pending.store(static_cast<int>(which));
}

}  // namespace

TWindowEndRequest::TWindowEndRequest(TMainForm& form, std::function<void(int)> end)
    : form_(form), end_(std::move(end)), hook_(Hear)
{
    pending.store(-1);
}

TWindowEndRequest::~TWindowEndRequest()
{
    pending.store(-1);
}

void TWindowEndRequest::Check()
{
    const int heard = pending.exchange(-1);
    if (heard < 0) return;
    const auto which = static_cast<platform::ESignal>(heard);
    if (form_.Flashing())
        form_.RecordInterruptedFlash(std::string("stopped by ") + platform::SignalName(which) +
                                     " during the flash: the drive may hold an incomplete firmware");
    end_(platform::SignalExitCode(which));
}

}  // namespace yfs
