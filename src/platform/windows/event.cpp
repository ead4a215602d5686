// The manual-reset event on Windows: an unnamed event object from CreateEvent. Its handle is what
// an ASPI provider receives in SRB_PostProc and sets with SetEvent when a request completes.

#include "platform/clock.h"

#include <windows.h>

#include <new>

namespace yfs::platform {

struct TEvent::SState {
    ::HANDLE Handle = nullptr;
};

TEvent::TEvent() : state_(std::make_unique<SState>())
{
    state_->Handle = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Without an event no command could ever be waited for.
    if (state_->Handle == nullptr) throw std::bad_alloc();
}

TEvent::~TEvent()
{
    ::CloseHandle(state_->Handle);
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
