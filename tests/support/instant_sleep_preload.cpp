// SPDX-License-Identifier: MIT
// Preloaded (LD_PRELOAD) into a program a road test runs: every sleep returns at once and moves
// the program's monotonic clock on by the time it would have slept, so a run that waits for a
// drive, a tray or a settling pause takes no real seconds while its own clock sees them pass.
// The wall clock is left alone.

#include <dlfcn.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

constexpr std::int64_t NsPerSecond = 1'000'000'000;

std::atomic<std::int64_t> skippedNs{0};

using TClockGettime = int (*)(clockid_t, timespec*);

TClockGettime RealClockGettime()
{
    static const auto real = reinterpret_cast<TClockGettime>(::dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

bool Monotonic(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_MONOTONIC_COARSE ||
           clock == CLOCK_BOOTTIME;
}

std::int64_t ToNs(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * NsPerSecond + t.tv_nsec;
}

// Sleeps `ns` of the program's time: none of the machine's.
int Skip(std::int64_t ns)
{
    if (ns > 0) skippedNs.fetch_add(ns);
    ::sched_yield();
    return 0;
}

bool Valid(const timespec* t)
{
    return t != nullptr && t->tv_sec >= 0 && t->tv_nsec >= 0 && t->tv_nsec < NsPerSecond;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int clock_gettime(clockid_t clock, timespec* now)
{
    const TClockGettime real = RealClockGettime();
    if (real == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    const int result = real(clock, now);
    if (result == 0 && Monotonic(clock)) {
        const std::int64_t ns = ToNs(*now) + skippedNs.load();
        now->tv_sec = static_cast<time_t>(ns / NsPerSecond);
        now->tv_nsec = static_cast<long>(ns % NsPerSecond);
    }
    return result;
}

__attribute__((visibility("default"))) int nanosleep(const timespec* duration, timespec* remaining)
{
    if (!Valid(duration)) {
        errno = EINVAL;
        return -1;
    }
    const std::int64_t ns = ToNs(*duration);  // `remaining` may be `duration` itself
    if (remaining != nullptr) *remaining = {};
    return Skip(ns);
}

__attribute__((visibility("default"))) int clock_nanosleep(clockid_t clock, int flags, const timespec* time,
                                                           timespec* remaining)
{
    if (!Valid(time)) return EINVAL;
    const std::int64_t ns = ToNs(*time);  // `remaining` may be `time` itself
    if ((flags & TIMER_ABSTIME) == 0) {
        if (remaining != nullptr) *remaining = {};
        return Skip(ns);
    }
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return errno;
    return Skip(ns - ToNs(now));
}

__attribute__((visibility("default"))) int usleep(useconds_t us)
{
    return Skip(static_cast<std::int64_t>(us) * 1000);
}

__attribute__((visibility("default"))) unsigned int sleep(unsigned int seconds)
{
    Skip(static_cast<std::int64_t>(seconds) * NsPerSecond);
    return 0;
}

}  // extern "C"
