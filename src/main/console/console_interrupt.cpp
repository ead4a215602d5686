#include "main/console/console_interrupt.h"

#include <atomic>

namespace yfs::console {

namespace {

// Where the run stands; every change is one atomic step, so Ctrl-C meets either a run that has
// not begun to flash (and stops) or one that has (and warns), never a state in between.
enum EState : int { StateIdle, StateStopAsked, StateFlashing, StateFlashingWarned };
std::atomic<int> state{StateIdle};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt()
{
    int seen = state.load();
    for (;;) {
        if (seen == StateStopAsked || seen == StateFlashingWarned) platform::EndProgramByInterrupt();
        const int next = seen == StateIdle ? StateStopAsked : StateFlashingWarned;
        if (state.compare_exchange_weak(seen, next)) {
            platform::WriteInterruptNote(next == StateStopAsked ? StoppingText : FlashRunningWarning);
            return;
        }
    }
}

}  // namespace

TInterruptGuard::TInterruptGuard() : hook_((state.store(StateIdle), OnInterrupt)) {}

bool TInterruptGuard::StopRequested() const
{
    const int now = state.load();
    return now == StateStopAsked || now == StateFlashingWarned;
}

bool TInterruptGuard::Flashing() const
{
    const int now = state.load();
    return now == StateFlashing || now == StateFlashingWarned;
}

bool TInterruptGuard::BeginFlashing()
{
    int expected = StateIdle;
    return state.compare_exchange_strong(expected, StateFlashing) || expected == StateFlashing ||
           expected == StateFlashingWarned;
}

}  // namespace yfs::console
