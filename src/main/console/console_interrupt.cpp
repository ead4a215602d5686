#include "main/console/console_interrupt.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace yfs::console {

namespace {

volatile std::sig_atomic_t interrupts = 0;
volatile std::sig_atomic_t flashing = 0;
struct sigaction previous {};

// Only async-signal-safe calls here.
void OnInterrupt(int)
{
    interrupts = interrupts + 1;
    if (interrupts >= 2) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    const char* text = flashing != 0 ? FlashRunningWarning : StoppingText;
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

}  // namespace

TInterruptGuard::TInterruptGuard()
{
    interrupts = 0;
    flashing = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a question waiting for its answer hears of Ctrl-C
    sigaction(SIGINT, &action, &previous);
}

TInterruptGuard::~TInterruptGuard()
{
    sigaction(SIGINT, &previous, nullptr);
}

bool TInterruptGuard::StopRequested() const
{
    return interrupts != 0;
}

bool TInterruptGuard::Flashing() const
{
    return flashing != 0;
}

bool TInterruptGuard::BeginFlashing()
{
    // With SIGINT held back, a Ctrl-C comes either before the check (the run stops) or after the
    // flash is marked as begun (it warns): never in between.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigprocmask(SIG_BLOCK, &held, &before);
    const bool go = interrupts == 0;
    if (go) flashing = 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return go;
}

}  // namespace yfs::console
