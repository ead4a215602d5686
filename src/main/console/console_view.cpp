// SPDX-License-Identifier: MIT
#include "main/console/console_view.h"

#include <algorithm>

#include "config/settings_view.h"
#include "ui/application.h"

namespace yfs::console {

namespace {
constexpr int PlainProgressSteps = 4;  // quarters: enough to follow, few enough to read
constexpr int BarCells = 20;
}  // namespace

const char* AnswerName(int answer)
{
    switch (answer) {
    case ui::IDOK: return "OK";
    case ui::IDCANCEL: return "Cancel";
    case ui::IDYES: return "Yes";
    case ui::IDNO: return "No";
    default: return "?";
    }
}

std::string ProgressLine(int position, int max, const std::string& current, int columns, const std::string& phase)
{
    max = std::max(max, 1);
    position = std::clamp(position, 0, max);
    const int filled = static_cast<int>(static_cast<long long>(position) * BarCells / max);
    const int percent = static_cast<int>(static_cast<long long>(position) * 100 / max);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "] %3d%% %d/%d", percent, position, max);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(BarCells - filled), '-') + numbers;
    if (!phase.empty()) line += " " + phase;
    // A log line is shown on one line: control characters become blanks.
    std::string text = current;
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    text = EscapeTerminalLine(text);
    if (!text.empty()) line += "  " + text;
    // One column short of the width, so the cursor never wraps to a new line.
    const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 1));
    if (line.size() > room) line.resize(room);
    return line;
}

void TConsoleView::ControlChanged(ui::TControl& control)
{
    if (&control == &log_)
        PrintNewLogLines();
    else if (&control == &progress_)
        PrintProgress();
}

void TConsoleView::SetPhase(const std::string& phase)
{
    if (phase == phase_) return;
    phase_ = phase;
    bank_.clear();
    shownSteps_ = 0;
    if (Terminal() && progressDrawn_) {
        progressDrawn_ = false;  // redrawn with the stage's name
        DrawProgressLine();
    }
}

void TConsoleView::SetBank(std::uint32_t place, std::uint32_t count)
{
    std::string bank = "bank " + std::to_string(place + 1) + "/" + std::to_string(count);
    if (bank == bank_) return;
    bank_ = std::move(bank);
    if (Terminal() && progressDrawn_) {
        progressDrawn_ = false;  // redrawn with the bank
        DrawProgressLine();
    }
}

void TConsoleView::Say(const std::string& line)
{
    ClearProgressLine();
    std::fprintf(out_, "%s\n", EscapeTerminalLine(line).c_str());
    std::fflush(out_);
}

void TConsoleView::ClearProgressLine()
{
    if (!Terminal() || !progressDrawn_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    progressDrawn_ = false;
}

void TConsoleView::PrintNewLogLines()
{
    const std::vector<std::string>& lines = log_.Items();
    if (lines == shownLines_) return;
    // The list only grows at its end; lines may leave at its front (a scrolling progress line) or
    // all at once (cleared). Print what is new behind what was shown before.
    std::size_t kept = 0;
    for (std::size_t dropped = 0; dropped <= shownLines_.size(); ++dropped) {
        const std::size_t rest = shownLines_.size() - dropped;
        if (rest <= lines.size() && std::equal(shownLines_.begin() + static_cast<std::ptrdiff_t>(dropped),
                                               shownLines_.end(), lines.begin())) {
            kept = rest;
            break;
        }
    }
    const bool hadProgressLine = progressDrawn_;
    ClearProgressLine();
    for (std::size_t i = kept; i < lines.size(); ++i) {
        logSeen_.push_back(lines[i]);
        if (Terminal())
            std::fprintf(out_, "%s\n", EscapeTerminalLine(lines[i]).c_str());
        else
            std::fprintf(out_, "log: %s\n", EscapeTerminalLine(lines[i]).c_str());
    }
    shownLines_ = lines;
    if (hadProgressLine) DrawProgressLine();
    std::fflush(out_);
}

void TConsoleView::PrintProgress()
{
    // The bar set to 0 outside any stage is the run being set up (the window locked before the
    // plan), not progress: nothing to print.
    if (phase_.empty() && progress_.Position() == 0) return;
    if (Terminal()) {
        DrawProgressLine();
        return;
    }
    const int max = std::max(progress_.Max, 1);
    const int position = progress_.Position();
    // A read-back moves the bar from 0 to its max once per bank: each quarter is printed once
    // per stage, not once per bank.
    const int step = std::clamp(static_cast<int>(static_cast<long long>(position) * PlainProgressSteps / max), 0,
                                PlainProgressSteps);
    if ((shownSteps_ & (1u << step)) != 0) return;
    shownSteps_ |= 1u << step;
    std::fprintf(out_, "progress: %d/%d%s%s\n", position, progress_.Max, phase_.empty() ? "" : " ", phase_.c_str());
    std::fflush(out_);
}

void TConsoleView::DrawProgressLine()
{
    const std::string current = shownLines_.empty() ? std::string() : shownLines_.back();
    // Redrawn only when the percentage or the log line changes: a read-back moves the bar
    // thousands of times.
    const int max = std::max(progress_.Max, 1);
    const int percent = static_cast<int>(static_cast<long long>(std::clamp(progress_.Position(), 0, max)) * 100 / max);
    if (progressDrawn_ && percent == drawnPercent_ && current == drawnText_) return;
    const std::string stage = bank_.empty() ? phase_ : phase_ + " " + bank_;
    std::fprintf(out_, "\r\033[K%s", ProgressLine(progress_.Position(), progress_.Max, current, columns_, stage).c_str());
    std::fflush(out_);
    progressDrawn_ = true;
    drawnPercent_ = percent;
    drawnText_ = current;
}

void TConsoleView::BoxShown(const ui::SShownBox& box, int answer)
{
    const bool question = (box.Flags & 0x0F) != ui::MB_OK;
    ClearProgressLine();
    if (Terminal()) {
        // A question asked on the terminal has been seen there already.
        std::fprintf(out_, "%s%s: %s%s%s\n", question ? "? " : "", EscapeTerminalText(box.Caption).c_str(),
                     EscapeTerminalText(box.Text).c_str(),
                     question ? " -> " : "", question ? AnswerName(answer) : "");
    } else {
        // The box's own line breaks are kept: the text is the program's.
        std::fprintf(out_, "%s: %s: %s%s%s\n", question ? "question" : "box", EscapeTerminalLine(box.Caption).c_str(),
                     EscapeTerminalText(box.Text).c_str(), question ? " -> " : "", question ? AnswerName(answer) : "");
    }
    std::fflush(out_);
}

}  // namespace yfs::console
