// SPDX-License-Identifier: MIT
#pragma once
// A message box's question asked on the terminal: its title and text, then the buttons to type.

#include <cstdio>
#include <optional>
#include <string>

#include "ui/scripted_application.h"

namespace yfs::console {

enum class EPromptEnd { Answered, EndOfInput, Interrupted };

struct SPromptResult {
    EPromptEnd End = EPromptEnd::Answered;
    int Answer = 0;  // IDOK, IDCANCEL, IDYES or IDNO when answered
};

// Asks until a button's name is typed ("ok"/"o", "cancel"/"c", "yes"/"y", "no"/"n", any case):
// the question goes to `out`, the answer is read from the descriptor `in` a byte at a time, so
// nothing typed after it is taken. `keepAskingOnInterrupt` says whether a Ctrl-C while waiting
// ends the question (before the flash) or is only heard by its handler (during it).
SPromptResult AskOnTerminal(const ui::SShownBox& box, int in, std::FILE* out, bool keepAskingOnInterrupt);

// Asks "QUESTION [y/N] " until a line is typed: yes for "y" or "yes" (any case), no for
// anything else, an empty line included.
SPromptResult AskToConfirm(const std::string& question, int in, std::FILE* out);

// The answer a button name stands for in a box of these flags; none when it names no button of it.
std::optional<int> ButtonNamed(const char* typed, unsigned flags);

}  // namespace yfs::console
