#include "main/console/console_view.h"

#include <algorithm>

#include "config/settings_view.h"
#include "ui/application.h"

namespace yfs::console {

namespace {
constexpr int ProgressSteps = 4;  // quarters: enough to follow, few enough to read
}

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

void TConsoleView::ControlChanged(ui::TControl& control)
{
    if (&control == &log_)
        PrintNewLogLines();
    else if (&control == &progress_)
        PrintProgress();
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
    for (std::size_t i = kept; i < lines.size(); ++i) std::fprintf(out_, "log: %s\n", EscapeSettingText(lines[i]).c_str());
    std::fflush(out_);
    shownLines_ = lines;
}

void TConsoleView::PrintProgress()
{
    const int max = std::max(progress_.Max, 1);
    const int position = progress_.Position();
    const int step = static_cast<int>(static_cast<long long>(position) * ProgressSteps / max);
    if (step == shownStep_) return;
    shownStep_ = step;
    std::fprintf(out_, "progress: %d/%d\n", position, progress_.Max);
    std::fflush(out_);
}

void TConsoleView::BoxShown(const ui::SShownBox& box, int answer)
{
    const bool question = (box.Flags & 0x0F) != ui::MB_OK;
    std::fprintf(out_, "%s: %s: %s%s%s\n", question ? "question" : "box", EscapeSettingText(box.Caption).c_str(),
                 EscapeSettingText(box.Text).c_str(), question ? " -> " : "", question ? AnswerName(answer) : "");
    std::fflush(out_);
}

}  // namespace yfs::console
