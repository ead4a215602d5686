// SPDX-License-Identifier: MIT
#include "main/console/console_prompt.h"

#include <cctype>
#include <string>

#include "config/settings_view.h"
#include "platform/terminal.h"
#include "ui/application.h"

namespace yfs::console {

namespace {

// Prints a question, reads one typed line and turns it into a button's id or the reason no answer
// came. AskOnTerminal and AskToConfirm both take their line from ReadTypedLine and check how it
// ended before they look at its text. A box's question is repeated until ButtonNamed finds a
// match, while a confirmation takes the first line as final. The low four bits of a box's flags
// choose the pair of words: yes and no for MB_YESNO, ok and cancel for any other value.
bool YesNo(unsigned flags)
{
    return (flags & 0x0F) == ui::MB_YESNO;
}

// Whitespace is dropped everywhere, not just at the ends, so " Y es\r" becomes "yes".
std::string Trimmed(const char* typed)
{
    std::string text;
    // The casts matter: isspace and tolower are undefined for a negative char, which a byte above
    // 127 can be.
    for (const char* c = typed; *c != 0; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

struct STypedLine {
    EPromptEnd End = EPromptEnd::Answered;
    std::string Line;
};

// One line typed on the terminal, read a byte at a time so nothing typed after it is taken. The
// end of the input ends it, and so does Ctrl-C unless `keepAskingOnInterrupt`.
STypedLine ReadTypedLine(int in, std::FILE* out, bool keepAskingOnInterrupt)
{
    STypedLine typed;
    for (;;) {
        char c = 0;
        const platform::ETerminalRead read = platform::ReadTerminalByte(in, c);
        if (read == platform::ETerminalRead::Byte) {
            if (c == '\n') return typed;
            typed.Line += c;
            continue;
        }
        // The bytes typed before the interrupt stay in the line.
        if (read == platform::ETerminalRead::Interrupted && keepAskingOnInterrupt) continue;
        std::fprintf(out, "\n");
        // A line cut short is no answer: "yes" without its newline still ends as EndOfInput or
        // Interrupted.
        typed.End = read == platform::ETerminalRead::Interrupted ? EPromptEnd::Interrupted : EPromptEnd::EndOfInput;
        return typed;
    }
}

}  // namespace

// A word of the other pair gives none, as "ok" does in a yes/no box.
std::optional<int> ButtonNamed(const char* typed, unsigned flags)
{
    const std::string word = Trimmed(typed);
    if (YesNo(flags)) {
        if (word == "y" || word == "yes") return ui::IDYES;
        if (word == "n" || word == "no") return ui::IDNO;
    } else {
        if (word == "o" || word == "ok") return ui::IDOK;
        if (word == "c" || word == "cancel") return ui::IDCANCEL;
    }
    return std::nullopt;
}

SPromptResult AskOnTerminal(const ui::SShownBox& box, int in, std::FILE* out, bool keepAskingOnInterrupt)
{
    const char* buttons = YesNo(box.Flags) ? "[yes/no]" : "[ok/cancel]";
    std::fprintf(out, "\n%s: %s\n", EscapeTerminalText(box.Caption).c_str(), EscapeTerminalText(box.Text).c_str());
    for (;;) {
        std::fprintf(out, "%s ", buttons);
        // The prompt has no newline, so without the flush it could stay in the buffer while the
        // read waits.
        std::fflush(out);
        const STypedLine typed = ReadTypedLine(in, out, keepAskingOnInterrupt);
        if (typed.End != EPromptEnd::Answered) return {typed.End, 0};
        if (const auto answer = ButtonNamed(typed.Line.c_str(), box.Flags)) return {EPromptEnd::Answered, *answer};
        std::fprintf(out, "Type %s.\n", YesNo(box.Flags) ? "yes or no" : "ok or cancel");
    }
}

SPromptResult AskToConfirm(const std::string& question, int in, std::FILE* out)
{
    std::fprintf(out, "%s [y/N] ", question.c_str());
    std::fflush(out);
    const STypedLine typed = ReadTypedLine(in, out, false);
    // Answer is 0 here, which is not a choice of No; callers must test End first.
    if (typed.End != EPromptEnd::Answered) return {typed.End, 0};
    const std::string word = Trimmed(typed.Line.c_str());
    return {EPromptEnd::Answered, word == "y" || word == "yes" ? ui::IDYES : ui::IDNO};
}

}  // namespace yfs::console
