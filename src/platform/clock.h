// SPDX-License-Identifier: MIT
#pragma once
// Time for the whole program: the millisecond tick, sleeping, and waiting for events. The real
// clock uses the machine's monotonic time; the virtual clock (tests) advances at once when
// anything sleeps or waits, and runs work scheduled for a virtual time when that time comes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/scoped_override.h"

namespace yfs::platform {

// A manual-reset event: stays set until reset; waiters see it whenever it is set. On Windows it
// is the system's own event object, so that an ASPI provider completing a request on a thread of
// its own can set it with nothing but its handle.
class TEvent {
public:
    TEvent();
    ~TEvent();
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    // False when the system could not make the event (Windows); nothing can wait on it then.
    bool Usable() const;
    void Set();
    void Reset();
    bool IsSet() const;
    // Waits on the machine's time for at most `ms` milliseconds; true when the event is set.
    bool Wait(std::uint32_t ms);
    // What a request block carries for its provider to signal (SRB_PostProc): on Windows the
    // event's handle, elsewhere this object.
    void* ProviderHandle();

private:
    struct SState;
    std::unique_ptr<SState> state_;
};

// Sets the event whose ProviderHandle a provider was given: what a provider does when it
// completes a request (on Windows, SetEvent on the handle).
void SetProviderEvent(void* handle);

class IClock {
public:
    virtual ~IClock() = default;
    virtual std::uint64_t NowMs() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
    // True when the event is set within `ms` milliseconds.
    virtual bool WaitEvent(TEvent& event, std::uint32_t ms) = 0;
    // Runs `work` once after `ms` milliseconds (on another thread for the real clock, inside a
    // later Sleep or WaitEvent for the virtual clock).
    virtual void Schedule(std::uint32_t ms, std::function<void()> work) = 0;
};

class TRealClock final : public IClock {
public:
    std::uint64_t NowMs() override;
    void Sleep(std::uint32_t ms) override;
    bool WaitEvent(TEvent& event, std::uint32_t ms) override;
    void Schedule(std::uint32_t ms, std::function<void()> work) override;
};

class TVirtualClock final : public IClock {
public:
    std::uint64_t NowMs() override;
    void Sleep(std::uint32_t ms) override;
    bool WaitEvent(TEvent& event, std::uint32_t ms) override;
    void Schedule(std::uint32_t ms, std::function<void()> work) override;
    // Moves time on by `ms`, running scheduled work that falls due.
    void Advance(std::uint64_t ms);

private:
    // Runs due work until `until` or until `stop` says so; returns with time at the stop point.
    void RunUntil(std::uint64_t until, const std::function<bool()>& stop);

    std::uint64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> scheduled_;
};

// The machine's monotonic time at a resolution of a few milliseconds, and cheap enough to read
// once per byte of a loop: for throttling work, never for measuring.
std::uint64_t CoarseMonotonicMs();

// The clock in use: the real clock unless a test installed another.
IClock& Clock();

// Installs a clock for the life of the object (tests).
using TScopedClock = TScopedOverride<IClock>;

}  // namespace yfs::platform
