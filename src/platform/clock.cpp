// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace yfs::platform {

// Implements the clock interface twice: the real clock reads the steady clock and blocks the
// calling thread, while the virtual one only moves now_ on. Virtual Sleep, Advance and WaitEvent
// all end in RunUntil, which runs scheduled work on the caller's thread.
std::uint64_t TRealClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TRealClock::Sleep(std::uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool TRealClock::WaitEvent(TEvent& event, std::uint32_t ms)
{
    return event.Wait(ms);
}

std::uint64_t TVirtualClock::NowMs()
{
    return now_;
}

void TVirtualClock::Sleep(std::uint32_t ms)
{
    Advance(ms);
}

bool TVirtualClock::WaitEvent(TEvent& event, std::uint32_t ms)
{
    // Time stops where the event got set: waiting 100 from 0, with work due at 30 that sets it,
    // leaves now_ at 30.
    RunUntil(now_ + ms, [&event] { return event.IsSet(); });
    return event.IsSet();
}

void TVirtualClock::Schedule(std::uint32_t ms, std::function<void()> work)
{
    // The sequence number keeps work due at the same millisecond in scheduling order.
    scheduled_.emplace(std::make_pair(now_ + ms, sequence_++), std::move(work));
}

void TVirtualClock::Advance(std::uint64_t ms)
{
    RunUntil(now_ + ms, [] { return false; });
}

void TVirtualClock::RunUntil(std::uint64_t until, const std::function<bool()>& stop)
{
    while (!stop()) {
        auto next = scheduled_.begin();
        if (next == scheduled_.end() || next->first.first > until) {
            now_ = until;
            return;
        }
        now_ = std::max(now_, next->first.first);
        auto work = std::move(next->second);
        // Taken out before it runs, as the work may schedule more or sleep and so re-enter this
        // loop.
        scheduled_.erase(next);
        work();
    }
}

IClock& Clock()
{
    return ServiceInUse<IClock, TRealClock>();
}

}  // namespace yfs::platform
