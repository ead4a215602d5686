// SPDX-License-Identifier: MIT
#include "main/console/console_interrupt.h"

#include <atomic>

namespace yfs::console {

namespace {

using platform::ESignal;

// Where the run stands; every change is one atomic step, so a signal meets either a run that has
// not begun to flash (and stops), one that flashes (and warns, stops the flash, or holds the
// signal) or one whose flash is over (and answers No), never a state in between.
enum EState : int {
    StateIdle,
    StateStopAsked,
    StateFlashing,
    StateFlashingWarned,
    StateFlashStopped,
    StateFlashOver,
    StateFlashOverStopAsked
};
constexpr int NoSignal = -1;
std::atomic<int> state{StateIdle};
std::atomic<int> stopSignal{NoSignal};
std::atomic<int> heldSignal{NoSignal};
static_assert(std::atomic<int>::is_always_lock_free);

bool DuringFlash(int now)
{
    return now == StateFlashing || now == StateFlashingWarned || now == StateFlashStopped;
}

void OnSignal(ESignal heard)
{
    const auto index = static_cast<int>(heard);
    int seen = state.load();
    for (;;) {
        if (heard == ESignal::Interrupt) {
            if (seen == StateStopAsked || seen == StateFlashOverStopAsked) platform::EndProgramByInterrupt();
            if (seen == StateFlashStopped) platform::EndProgramNow(FlashStoppedExitCode);
        } else {
            // A request to end never stops a flash: it waits until the flash is over.
            if (DuringFlash(seen)) {
                int none = NoSignal;
                if (heldSignal.compare_exchange_strong(none, index))
                    platform::WriteInterruptNote(EndRequestDuringFlashText[index]);
                return;
            }
            if (seen == StateStopAsked || seen == StateFlashOverStopAsked) return;  // already stopping
        }
        const int next = seen == StateIdle               ? StateStopAsked
                         : seen == StateFlashing        ? StateFlashingWarned
                         : seen == StateFlashingWarned ? StateFlashStopped
                                                        : StateFlashOverStopAsked;
        if (next == StateStopAsked || next == StateFlashOverStopAsked) stopSignal.store(index);
        if (state.compare_exchange_weak(seen, next)) {
            platform::WriteInterruptNote(next == StateStopAsked          ? EndRequestBeforeFlashText[index]
                                         : next == StateFlashingWarned ? FlashRunningWarning
                                         : next == StateFlashStopped   ? FlashStoppingText
                                                                       : EndRequestAfterFlashText[index]);
            return;
        }
    }
}

std::optional<ESignal> SignalOf(int index)
{
    if (index == NoSignal) return std::nullopt;
    return static_cast<ESignal>(index);
}

}  // namespace

TInterruptGuard::TInterruptGuard()
    : hook_((state.store(StateIdle), stopSignal.store(NoSignal), heldSignal.store(NoSignal), OnSignal))
{
}

bool TInterruptGuard::StopBeforeFlash() const
{
    return state.load() == StateStopAsked;
}

bool TInterruptGuard::StopAfterFlash() const
{
    return state.load() == StateFlashOverStopAsked;
}

std::optional<platform::ESignal> TInterruptGuard::StopSignal() const
{
    return SignalOf(stopSignal.load());
}

std::optional<platform::ESignal> TInterruptGuard::HeldSignal() const
{
    return SignalOf(heldSignal.load());
}

bool TInterruptGuard::FlashStopped() const
{
    return state.load() == StateFlashStopped;
}

bool TInterruptGuard::Flashing() const
{
    return DuringFlash(state.load());
}

bool TInterruptGuard::BeginFlashing()
{
    int expected = StateIdle;
    return state.compare_exchange_strong(expected, StateFlashing) || DuringFlash(expected);
}

void TInterruptGuard::EndFlashing()
{
    // A warning given during the flash does not carry over: the next Ctrl-C answers No. A held
    // request to end, or a stop of the flash that came too late to stop it, answers No now.
    int now = state.load();
    while (DuringFlash(now)) {
        const bool stop = now == StateFlashStopped || heldSignal.load() != NoSignal;
        if (stop)
            stopSignal.store(now == StateFlashStopped ? static_cast<int>(ESignal::Interrupt) : heldSignal.load());
        if (state.compare_exchange_weak(now, stop ? StateFlashOverStopAsked : StateFlashOver)) return;
    }
}

}  // namespace yfs::console
