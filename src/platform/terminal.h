// SPDX-License-Identifier: MIT
#pragma once
// The terminal a console program runs on: whether a stream is one, how wide it is, reading what
// the user types, and Ctrl-C.

namespace yfs::platform {

// Whether the descriptor is a terminal.
bool IsTerminal(int descriptor);
// The terminal's width in columns: 80 when it does not say; 0 for a descriptor that is no terminal.
int TerminalColumns(int descriptor);

enum class ETerminalRead { Byte, End, Interrupted };
// One byte typed, the end of the input, or Ctrl-C pressed while waiting.
ETerminalRead ReadTerminalByte(int descriptor, char& byte);

// The signals a console run hears: Ctrl-C, and the requests to end that a session or the system
// sends (SIGTERM, SIGHUP).
enum class ESignal { Interrupt, Terminate, HangUp };
// "Ctrl-C", "SIGTERM", "SIGHUP".
const char* SignalName(ESignal which);
// The exit status of a program that stops for the signal: 128 and its number, as the shells have it.
int SignalExitCode(ESignal which);

// Ctrl-C, SIGTERM and SIGHUP, for the life of the object: `onSignal` runs on each instead of
// ending the program, and a closed output (SIGPIPE) no longer ends it either: the write fails. It
// may run at any moment, on any thread (a signal handler on Linux, the console's control handler
// thread on Windows, where closing the console, logging off and shutting down count as SIGHUP and
// SIGTERM), so it may only change lock-free
// atomics and call WriteInterruptNote, EndProgramByInterrupt and EndProgramNow. One at a time.
class TInterruptHook {
public:
    explicit TInterruptHook(void (*onSignal)(ESignal));
    ~TInterruptHook();
    TInterruptHook(const TInterruptHook&) = delete;
    TInterruptHook& operator=(const TInterruptHook&) = delete;
};

// The console shows the program's texts, which are UTF-8, for the life of the object: on Windows
// the console's output code page is UTF-8 meanwhile and is put back afterwards; a terminal
// elsewhere takes the bytes as they are.
class TConsoleTextEncoding {
public:
    TConsoleTextEncoding();
    ~TConsoleTextEncoding();
    TConsoleTextEncoding(const TConsoleTextEncoding&) = delete;
    TConsoleTextEncoding& operator=(const TConsoleTextEncoding&) = delete;

private:
    unsigned previous_ = 0;
};

// What must reach the disk when the system ends the program whatever it does: on Windows the
// console closed, or the session logging off or shutting down, which end the process a few
// seconds after the interrupt hook was told. Runs once, on the system's thread; none clears it.
// On Linux no signal the hook hears ends the program this way.
void SetLastWords(void (*lastWords)());
// Runs the last words set, once (the Windows console's control handler calls it).
void SayLastWords();

// Whether the close command of the console window the program runs in is offered: a run that
// writes to a drive takes it away meanwhile (Windows; a terminal elsewhere has no such command).
void EnableConsoleClose(bool enabled);

// Delivers the signal to this process as the system would (the simulated drive sends them at a
// chosen moment): to the interrupt hook when one is installed, otherwise it ends the program.
void RaiseSignal(ESignal which);

// Writes a text to standard error from the interrupt hook.
void WriteInterruptNote(const char* text);
// Ends the program as an unhandled Ctrl-C does.
[[noreturn]] void EndProgramByInterrupt();
// Ends the program at once with that exit status, without unwinding; from the hook too.
[[noreturn]] void EndProgramNow(int code);

}  // namespace yfs::platform
