#include "main/console/console_prompt.h"

#include <cctype>
#include <string>

#include "config/settings_view.h"
#include "platform/terminal.h"
#include "ui/application.h"

namespace yfs::console {

namespace {

bool YesNo(unsigned flags)
{
    return (flags & 0x0F) == ui::MB_YESNO;
}

std::string Trimmed(const char* typed)
{
    std::string text;
    for (const char* c = typed; *c != 0; ++c)
        if (!std::isspace(static_cast<unsigned char>(*c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return text;
}

}  // namespace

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
        std::fflush(out);
        std::string line;
        for (;;) {
            char c = 0;
            const platform::ETerminalRead read = platform::ReadTerminalByte(in, c);
            if (read == platform::ETerminalRead::Byte) {
                if (c == '\n') break;
                line += c;
                continue;
            }
            if (read == platform::ETerminalRead::Interrupted) {
                if (keepAskingOnInterrupt) continue;
                std::fprintf(out, "\n");
                return {EPromptEnd::Interrupted, 0};
            }
            std::fprintf(out, "\n");
            return {EPromptEnd::EndOfInput, 0};
        }
        if (const auto answer = ButtonNamed(line.c_str(), box.Flags)) return {EPromptEnd::Answered, *answer};
        std::fprintf(out, "Type %s.\n", YesNo(box.Flags) ? "yes or no" : "ok or cancel");
    }
}

SPromptResult AskToConfirm(const std::string& question, int in, std::FILE* out)
{
    std::fprintf(out, "%s [y/N] ", question.c_str());
    std::fflush(out);
    std::string line;
    for (;;) {
        char c = 0;
        const platform::ETerminalRead read = platform::ReadTerminalByte(in, c);
        if (read == platform::ETerminalRead::Byte) {
            if (c == '\n') break;
            line += c;
            continue;
        }
        std::fprintf(out, "\n");
        return {read == platform::ETerminalRead::Interrupted ? EPromptEnd::Interrupted : EPromptEnd::EndOfInput, 0};
    }
    const std::string word = Trimmed(line.c_str());
    return {EPromptEnd::Answered, word == "y" || word == "yes" ? ui::IDYES : ui::IDNO};
}

}  // namespace yfs::console
