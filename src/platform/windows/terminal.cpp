// SPDX-License-Identifier: MIT
// The Windows console: its handles, its width, reading what is typed, Ctrl-C through the console
// control handler, and its output code page.

#include "platform/terminal.h"

#include <windows.h>
#include <io.h>

#include <cstdlib>
#include <cstring>

namespace yfs::platform {

namespace {

void (*hooked)(ESignal) = nullptr;
// Set by Ctrl-C, so that a read the key ended is told from the end of the input.
::HANDLE interruptSeen = nullptr;

::HANDLE ConsoleHandle(int descriptor)
{
    const intptr_t handle = ::_get_osfhandle(descriptor);
    return handle == -1 ? nullptr : reinterpret_cast<::HANDLE>(handle);
}

BOOL WINAPI OnControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (interruptSeen != nullptr) ::SetEvent(interruptSeen);
        if (hooked != nullptr) hooked(ESignal::Interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (hooked != nullptr) hooked(event == CTRL_CLOSE_EVENT ? ESignal::HangUp : ESignal::Terminate);
        // The system ends the process once this handler returns, or a few seconds from now
        // whatever it does: what must not be lost is written now. The run ends the process itself
        // when it may, so the handler waits for that.
        SayLastWords();
        ::Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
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
    // The shells' numbers, as on Linux: scripts that run both read the same statuses.
    switch (which) {
    case ESignal::Terminate: return 128 + 15;
    case ESignal::HangUp: return 128 + 1;
    default: return 128 + 2;
    }
}

bool IsTerminal(int descriptor)
{
    // A console, not merely a character device (NUL is one too).
    DWORD mode = 0;
    const ::HANDLE handle = ConsoleHandle(descriptor);
    return handle != nullptr && ::GetConsoleMode(handle, &mode) != FALSE;
}

int TerminalColumns(int descriptor)
{
    if (!IsTerminal(descriptor)) return 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(ConsoleHandle(descriptor), &info) != FALSE) {
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 0) return columns;
    }
    return 80;
}

ETerminalRead ReadTerminalByte(int descriptor, char& byte)
{
    if (interruptSeen != nullptr) ::ResetEvent(interruptSeen);
    for (;;) {
        const int got = ::_read(descriptor, &byte, 1);
        // The console ends a line with CR LF; the line ends at the LF.
        if (got == 1 && byte == '\r') continue;
        if (got == 1) return ETerminalRead::Byte;
        break;
    }
    // Ctrl-C ends a waiting console read with nothing read; its handler runs on a thread of its own
    // and may come a moment later.
    if (interruptSeen != nullptr && IsTerminal(descriptor) && ::WaitForSingleObject(interruptSeen, 250) == WAIT_OBJECT_0)
        return ETerminalRead::Interrupted;
    return ETerminalRead::End;
}

TInterruptHook::TInterruptHook(void (*onSignal)(ESignal))
{
    hooked = onSignal;
    if (interruptSeen == nullptr) interruptSeen = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

TInterruptHook::~TInterruptHook()
{
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    hooked = nullptr;
}

void RaiseSignal(ESignal which)
{
    // As the control handler would hear it, but on this thread, as a signal is on Linux.
    if (which == ESignal::Interrupt && interruptSeen != nullptr) ::SetEvent(interruptSeen);
    if (hooked != nullptr) {
        hooked(which);
        return;
    }
    ::ExitProcess(which == ESignal::Interrupt ? STATUS_CONTROL_C_EXIT : static_cast<UINT>(SignalExitCode(which)));
}

TConsoleTextEncoding::TConsoleTextEncoding() : previous_(::GetConsoleOutputCP())
{
    if (previous_ != 0 && previous_ != CP_UTF8) ::SetConsoleOutputCP(CP_UTF8);
}

TConsoleTextEncoding::~TConsoleTextEncoding()
{
    if (previous_ != 0 && previous_ != CP_UTF8) ::SetConsoleOutputCP(previous_);
}

void EnableConsoleClose(bool enabled)
{
    const HWND console = ::GetConsoleWindow();
    if (console == nullptr) return;
    if (const HMENU menu = ::GetSystemMenu(console, FALSE))
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void WriteInterruptNote(const char* text)
{
    const int written = ::_write(2, text, static_cast<unsigned>(std::strlen(text)));
    (void)written;
}

void EndProgramByInterrupt()
{
    // As the console ends a program that does not handle Ctrl-C.
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

void EndProgramNow(int code)
{
    std::_Exit(code);
}

}  // namespace yfs::platform
