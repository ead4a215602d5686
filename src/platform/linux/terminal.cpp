#include "platform/terminal.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace yfs::platform {

namespace {
void (*hooked)() = nullptr;
struct sigaction previous {};

void OnSignal(int)
{
    // The handler may interrupt code between a failed call and its look at errno.
    const int saved = errno;
    if (hooked != nullptr) hooked();
    errno = saved;
}
}  // namespace

bool IsTerminal(int descriptor)
{
    return ::isatty(descriptor) != 0;
}

int TerminalColumns(int descriptor)
{
    if (!IsTerminal(descriptor)) return 0;
    struct winsize size {};
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

ETerminalRead ReadTerminalByte(int descriptor, char& byte)
{
    const ssize_t got = ::read(descriptor, &byte, 1);
    if (got == 1) return ETerminalRead::Byte;
    // The hook is installed without SA_RESTART, so Ctrl-C ends a waiting read.
    if (got < 0 && errno == EINTR) return ETerminalRead::Interrupted;
    return ETerminalRead::End;
}

TInterruptHook::TInterruptHook(void (*onInterrupt)())
{
    hooked = onInterrupt;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previous);
}

TInterruptHook::~TInterruptHook()
{
    sigaction(SIGINT, &previous, nullptr);
    hooked = nullptr;
}

void WriteInterruptNote(const char* text)
{
    const ssize_t written = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)written;
}

void EndProgramByInterrupt()
{
    // Called from the hook, inside the signal handler, where SIGINT is held back: let it through.
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    std::raise(SIGINT);
    _exit(128 + SIGINT);
}

}  // namespace yfs::platform
