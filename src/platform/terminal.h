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

// Ctrl-C, for the life of the object: `onInterrupt` runs on every press instead of ending the
// program. It may run at any moment, on any thread (a signal handler here), so it may only
// change lock-free atomics and call WriteInterruptNote and EndProgramByInterrupt. One at a time.
class TInterruptHook {
public:
    explicit TInterruptHook(void (*onInterrupt)());
    ~TInterruptHook();
    TInterruptHook(const TInterruptHook&) = delete;
    TInterruptHook& operator=(const TInterruptHook&) = delete;
};

// Writes a text to standard error from the interrupt hook.
void WriteInterruptNote(const char* text);
// Ends the program as an unhandled Ctrl-C does.
[[noreturn]] void EndProgramByInterrupt();

}  // namespace yfs::platform
