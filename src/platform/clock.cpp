#include "platform/clock.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace yfs::platform {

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

#ifdef _WIN32
namespace {

struct SScheduledWork {
    std::uint32_t Ms;
    std::function<void()> Work;
};

DWORD WINAPI RunScheduledWork(void* parameter)
{
    const std::unique_ptr<SScheduledWork> scheduled(static_cast<SScheduledWork*>(parameter));
    ::Sleep(scheduled->Ms);
    scheduled->Work();
    return 0;
}

}  // namespace
#endif

void TRealClock::Schedule(std::uint32_t ms, std::function<void()> work)
{
#ifdef _WIN32
    // A system thread, not a detached std::thread: MinGW's std::thread is a winpthreads thread,
    // and under Wine one in a few thousand of those, detached at once, never ran its work (the
    // thread was gone, the work not begun), so a request completed by it was lost for good.
    auto scheduled = std::make_unique<SScheduledWork>(SScheduledWork{ms, std::move(work)});
    const ::HANDLE thread = ::CreateThread(nullptr, 0, RunScheduledWork, scheduled.get(), 0, nullptr);
    if (thread == nullptr)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "CreateThread");
    scheduled.release();
    ::CloseHandle(thread);
#else
    std::thread([ms, work = std::move(work)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        work();
    }).detach();
#endif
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
    RunUntil(now_ + ms, [&event] { return event.IsSet(); });
    return event.IsSet();
}

void TVirtualClock::Schedule(std::uint32_t ms, std::function<void()> work)
{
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
        scheduled_.erase(next);
        work();
    }
}

IClock& Clock()
{
    return ServiceInUse<IClock, TRealClock>();
}

}  // namespace yfs::platform
