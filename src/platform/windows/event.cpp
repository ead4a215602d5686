// SPDX-License-Identifier: MIT
// The manual-reset event on Windows: an unnamed event object from CreateEvent. Its handle is what
// an ASPI provider receives in SRB_PostProc and sets with SetEvent when a request completes.

#include "platform/clock.h"

#include <windows.h>

namespace yfs::platform {

struct TEvent::SState {
    ::HANDLE Handle = nullptr;
};

TEvent::TEvent() : state_(std::make_unique<SState>())
{
    state_->Handle = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TEvent::~TEvent()
{
    if (state_->Handle != nullptr) ::CloseHandle(state_->Handle);
}

bool TEvent::Usable() const
{
    return state_->Handle != nullptr;
}

void TEvent::Set()
{
    ::SetEvent(state_->Handle);
}

void TEvent::Reset()
{
    ::ResetEvent(state_->Handle);
}

bool TEvent::IsSet() const
{
    return ::WaitForSingleObject(state_->Handle, 0) == WAIT_OBJECT_0;
}

bool TEvent::Wait(std::uint32_t ms)
{
    return ::WaitForSingleObject(state_->Handle, ms) == WAIT_OBJECT_0;
}

void* TEvent::ProviderHandle()
{
    return state_->Handle;
}

void SetProviderEvent(void* handle)
{
    if (handle != nullptr) ::SetEvent(static_cast<::HANDLE>(handle));
}

}  // namespace yfs::platform
