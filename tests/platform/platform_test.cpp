// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <spawn.h>
#endif

#include <cerrno>
#include <thread>

#include "platform/clock.h"
#include "platform/os_version.h"
#include "platform/restart.h"
#include "platform/single_instance.h"
#include "support/environment.h"
#include "support/form_fixture.h"
#include "support/test_restart_hook.h"

#if !defined(_WIN32)
// Checks the clocks, the instance lock, the version query and the restart as their callers use
// them. The virtual clock and the forced version are installed by scoped objects, so Clock() and
// GetVersionEx answer differently only while those live, and what they are given must outlive
// them. The restart test compares hook calls before and after. POSIX leaves the declaration of
// environ to the program, and the spawn at the end needs it.
extern char** environ;
#endif

namespace yfs::platform {
namespace {

TEST(VirtualClock, SleepingAndWaitingCostNoRealTime)
{
    TVirtualClock clock;
    TScopedClock use(clock);
    // Read from the standard library, which the virtual clock does not replace, to measure the
    // real time spent.
    const auto realStart = std::chrono::steady_clock::now();
    Clock().Sleep(60'000);
    EXPECT_EQ(Clock().NowMs(), 60'000u);

    TEvent never;
    // Nothing sets this event, so the wait runs to its limit and moves the clock from 60000 to
    // 120000.
    EXPECT_FALSE(Clock().WaitEvent(never, 60'000));
    EXPECT_EQ(Clock().NowMs(), 120'000u);

    // Work scheduled for a virtual time runs when a wait reaches it, and the wait ends there.
    TEvent done;
    int order = 0, ranAt = 0;
    Clock().Schedule(250, [&] {
        ranAt = ++order;
        done.Set();
    });
    EXPECT_TRUE(Clock().WaitEvent(done, 60'000));
    // 120000 + 250: the wait stopped at the scheduled work, not at its limit of 180000.
    EXPECT_EQ(Clock().NowMs(), 120'250u);
    EXPECT_EQ(ranAt, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
}

TEST(RealClock, EventSetFromAnotherThreadEndsTheWait)
{
    TRealClock clock;
    TEvent event;
    // Set may come before or after the wait begins; the event stays set until Reset, so both
    // orders end the wait.
    std::thread setter([&event] { event.Set(); });
    EXPECT_TRUE(clock.WaitEvent(event, 10'000));
    // Joined before Reset, so the other thread has finished with the event.
    setter.join();
    event.Reset();
    EXPECT_FALSE(clock.WaitEvent(event, 1));
}

TEST(SingleInstanceLock, OneHolderPerTitle)
{
    // Declared before the locks, so it is destroyed after them.
    test::TRuntimeDirectory runtime;
    TSingleInstanceLock first, second, other;
    EXPECT_TRUE(first.Acquire("yfs-updater"));
    // Refused although the holder is in the same process. The failed attempt must not spoil the
    // object, which acquires the title below once it is released.
    EXPECT_FALSE(second.Acquire("yfs-updater"));
    EXPECT_TRUE(other.Acquire("another-title"));
    first.Release();
    EXPECT_TRUE(second.Acquire("yfs-updater"));
}

TEST(OsVersion, NtFamilyUnlessForced)
{
    SOsVersionInfo info;
    ASSERT_TRUE(GetVersionEx(info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    {
        const SOsVersionInfo windows9x{VER_PLATFORM_WIN32_WINDOWS};
        TScopedOsVersion use9x{windows9x};
        GetVersionEx(info);
        EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    }
    // The scoped version has ended with its block, so the system's own answer is back.
    GetVersionEx(info);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
}

TEST(Restart, TheSystemRestarterAsksTheTestHookAndNeverTheMachine)
{
    // Whatever the environment says, a test program's restart goes to its hook, which refuses.
    test::UnsetEnvironment("CI");
    // Only the difference counts, as other tests in the program may have called the hook already.
    const int before = test::TestRestartHookCalls();
    EXPECT_FALSE(TSystemRestarter().RestartComputer());
    EXPECT_EQ(test::TestRestartHookCalls(), before + 1);
#if !defined(_WIN32)
    // And should the hook be missed, systemctl cannot be started from a test program.
    pid_t pid = 0;
    char program[] = "/bin/systemctl";
    char verb[] = "reboot";
    char* argv[] = {program, verb, nullptr};
    // posix_spawn returns the error number itself rather than setting errno, so EPERM is compared
    // with the result.
    EXPECT_EQ(::posix_spawn(&pid, program, nullptr, nullptr, argv, environ), EPERM);
#endif
}

}  // namespace
}  // namespace yfs::platform
