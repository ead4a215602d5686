// SPDX-License-Identifier: MIT
// The real clock's scheduled work on Windows: a system thread that sleeps, then runs it.

#include "platform/clock.h"

#include <windows.h>

#include <memory>
#include <system_error>

namespace yfs::platform {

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

void TRealClock::Schedule(std::uint32_t ms, std::function<void()> work)
{
    // A system thread, not a detached std::thread: MinGW's std::thread is a winpthreads thread,
    // and under Wine one in a few thousand of those, detached at once, never ran its work (the
    // thread was gone, the work not begun), so a request completed by it was lost for good.
    auto scheduled = std::make_unique<SScheduledWork>(SScheduledWork{ms, std::move(work)});
    const ::HANDLE thread = ::CreateThread(nullptr, 0, RunScheduledWork, scheduled.get(), 0, nullptr);
    if (thread == nullptr)
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "CreateThread");
    scheduled.release();
    ::CloseHandle(thread);
}

}  // namespace yfs::platform
