#include "main/console/console_interrupt.h"

#include <atomic>

namespace yfs::console {

namespace {

// Where the run stands; every change is one atomic step, so Ctrl-C meets either a run that has
// not begun to flash (and stops), one that flashes (and warns) or one whose flash is over (and
// answers No), never a state in between.
enum EState : int {
    StateIdle,
    StateStopAsked,
    StateFlashing,
    StateFlashingWarned,
    StateFlashOver,
    StateFlashOverStopAsked
};
std::atomic<int> state{StateIdle};
static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt()
{
    int seen = state.load();
    for (;;) {
        if (seen == StateStopAsked || seen == StateFlashingWarned || seen == StateFlashOverStopAsked)
            platform::EndProgramByInterrupt();
        const int next = seen == StateIdle ? StateStopAsked : seen == StateFlashing ? StateFlashingWarned
                                                                                  : StateFlashOverStopAsked;
        if (state.compare_exchange_weak(seen, next)) {
            platform::WriteInterruptNote(next == StateStopAsked         ? StoppingText
                                         : next == StateFlashingWarned ? FlashRunningWarning
                                                                       : FlashOverText);
            return;
        }
    }
}

}  // namespace

TInterruptGuard::TInterruptGuard() : hook_((state.store(StateIdle), OnInterrupt)) {}

bool TInterruptGuard::StopBeforeFlash() const
{
    return state.load() == StateStopAsked;
}

bool TInterruptGuard::StopAfterFlash() const
{
    return state.load() == StateFlashOverStopAsked;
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

void TInterruptGuard::EndFlashing()
{
    // A warning given during the flash does not carry over: the next Ctrl-C answers No.
    int now = state.load();
    while ((now == StateFlashing || now == StateFlashingWarned) && !state.compare_exchange_weak(now, StateFlashOver)) {
    }
}

}  // namespace yfs::console
