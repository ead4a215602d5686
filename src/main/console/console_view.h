// SPDX-License-Identifier: MIT
#pragma once
// What the window shows, printed as it happens: new log lines, the progress bar, and every
// message box and question with the answer it got.
//
// Plain lines ("log: ...", "progress: N/MAX" in quarters, "box: ...", "question: ... -> OK") when
// the output is a file or a pipe. On a terminal the log lines are printed as they are and the
// progress bar is one line at the bottom, redrawn in place: the bar's position against its max,
// with the current log line.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/scripted_application.h"

namespace yfs::console {

class TConsoleView final : public ui::IControlObserver {
public:
    // `columns` is the terminal's width; 0 for plain lines.
    TConsoleView(ui::TListBox& log, ui::TProgressBar& progress, std::FILE* out, int columns = 0)
        : log_(log), progress_(progress), out_(out), columns_(columns)
    {
    }

    void ControlChanged(ui::TControl& control) override;
    void BoxShown(const ui::SShownBox& box, int answer);
    // The stage of the flash the progress bar now shows ("writing", ...): a terminal's progress
    // line names it, and plain lines give each quarter of the bar once per stage.
    void SetPhase(const std::string& phase);
    // The bank the stage has come to, its place (from 0) among `count`: a terminal's progress
    // line names it ("bank 3/16") beside the stage, until the next stage begins.
    void SetBank(std::uint32_t place, std::uint32_t count);
    // A line of this front end's own ("caption: ...", "start: ...").
    void Say(const std::string& line);
    // Takes the progress line off the terminal, before something else writes to it (a question).
    void ClearProgressLine();
    // Every log line the run showed, in order, including those the window cleared since.
    const std::vector<std::string>& LogSeen() const { return logSeen_; }

private:
    void PrintNewLogLines();
    void PrintProgress();
    void DrawProgressLine();
    bool Terminal() const { return columns_ > 0; }

    ui::TListBox& log_;
    ui::TProgressBar& progress_;
    std::FILE* out_;
    int columns_;
    std::vector<std::string> shownLines_;
    std::vector<std::string> logSeen_;
    std::string phase_;
    std::string bank_;  // "bank 3/16", empty before the stage's first bank
    unsigned shownSteps_ = 0;  // the quarters printed in this stage, one bit each
    bool progressDrawn_ = false;
    int drawnPercent_ = -1;
    std::string drawnText_;
};

// The answer's button name: OK, Cancel, Yes or No.
const char* AnswerName(int answer);

// The progress line for a terminal this wide: "[#####-----]  50% 2048/4096 writing  current log
// line" (the stage only when there is one).
std::string ProgressLine(int position, int max, const std::string& current, int columns,
                         const std::string& phase = std::string());

}  // namespace yfs::console
