// SPDX-License-Identifier: MIT
#include "platform/terminal.h"

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace yfs::platform {

namespace {

constexpr int Heard[] = {SIGINT, SIGTERM, SIGHUP};
void (*hooked)(ESignal) = nullptr;
struct sigaction previous[std::size(Heard)] {};
struct sigaction previousPipe {};

void OnSignal(int number)
{
    // The handler may interrupt code between a failed call and its look at errno.
    const int saved = errno;
    const ESignal which = number == SIGTERM ? ESignal::Terminate : number == SIGHUP ? ESignal::HangUp
                                                                                     : ESignal::Interrupt;
    if (hooked != nullptr) hooked(which);
    errno = saved;
}

int Number(ESignal which)
{
    switch (which) {
    case ESignal::Terminate: return SIGTERM;
    case ESignal::HangUp: return SIGHUP;
    default: return SIGINT;
    }
}

}  // namespace

const char* SignalName(ESignal which)
{
    switch (which) {
    case ESignal::Terminate: return "SIGTERM";
    case ESignal::HangUp: return "SIGHUP";
    default: return "Ctrl-C";
    }
}

int SignalExitCode(ESignal which)
{
    return 128 + Number(which);
}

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

TInterruptHook::TInterruptHook(void (*onSignal)(ESignal))
{
    hooked = onSignal;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // One signal at a time: the hook never runs inside itself.
    sigemptyset(&action.sa_mask);
    for (const int number : Heard) sigaddset(&action.sa_mask, number);
    // Without SA_RESTART, so a signal ends a waiting read.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(Heard); ++i) sigaction(Heard[i], &action, &previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

TInterruptHook::~TInterruptHook()
{
    sigaction(SIGPIPE, &previousPipe, nullptr);
    for (std::size_t i = 0; i < std::size(Heard); ++i) sigaction(Heard[i], &previous[i], nullptr);
    hooked = nullptr;
}

void RaiseSignal(ESignal which)
{
    ::kill(::getpid(), Number(which));
}

TConsoleTextEncoding::TConsoleTextEncoding() = default;
TConsoleTextEncoding::~TConsoleTextEncoding() = default;

void EnableConsoleClose(bool /*enabled*/) {}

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

void EndProgramNow(int code)
{
    _exit(code);
}

}  // namespace yfs::platform
