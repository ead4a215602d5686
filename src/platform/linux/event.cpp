// SPDX-License-Identifier: MIT
// The manual-reset event on Linux: a flag under a mutex, and a condition variable for waiters.

#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace yfs::platform {

// Keeps a flag that stays up from Set until Reset, so a waiter arriving after Set returns at once.
// The mutex guards every access to the flag, and waiters sleep on the condition variable.
struct TEvent::SState {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Set = false;
};

TEvent::TEvent() : state_(std::make_unique<SState>()) {}
TEvent::~TEvent() = default;

bool TEvent::Usable() const
{
    return true;
}

void TEvent::Set()
{
    {
        std::lock_guard lock(state_->Mutex);
        state_->Set = true;
    }
    state_->Changed.notify_all();
}

void TEvent::Reset()
{
    std::lock_guard lock(state_->Mutex);
    state_->Set = false;
}

bool TEvent::IsSet() const
{
    std::lock_guard lock(state_->Mutex);
    return state_->Set;
}

bool TEvent::Wait(std::uint32_t ms)
{
    std::unique_lock lock(state_->Mutex);
    // The flag is tested before sleeping and after each wake-up, so a spurious wake-up does not
    // end the wait.
    return state_->Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return state_->Set; });
}

void* TEvent::ProviderHandle()
{
    // This is the object's own address, so the event must outlive any use of the handle.
    return this;
}

void SetProviderEvent(void* handle)
{
    if (handle != nullptr) static_cast<TEvent*>(handle)->Set();
}

}  // namespace yfs::platform
