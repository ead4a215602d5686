#pragma once
// What the window shows, printed as it happens: new log lines, the progress bar's position (in
// quarters), and every message box and question with the answer it got.

#include <cstdio>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/scripted_application.h"

namespace yfs::console {

class TConsoleView final : public ui::IControlObserver {
public:
    TConsoleView(ui::TListBox& log, ui::TProgressBar& progress, std::FILE* out) : log_(log), progress_(progress), out_(out) {}

    void ControlChanged(ui::TControl& control) override;
    void BoxShown(const ui::SShownBox& box, int answer);

private:
    void PrintNewLogLines();
    void PrintProgress();

    ui::TListBox& log_;
    ui::TProgressBar& progress_;
    std::FILE* out_;
    std::vector<std::string> shownLines_;
    int shownStep_ = -1;
};

// The answer's button name: OK, Cancel, Yes or No.
const char* AnswerName(int answer);

}  // namespace yfs::console
