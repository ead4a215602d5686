// SPDX-License-Identifier: MIT
#pragma once
// The application for tests and the console: answers message boxes and dialogs from queues and
// records everything it was asked to show.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"

namespace yfs::ui {

struct SShownBox {
    std::string Text;
    std::string Caption;  // the simple message dialog has the application title
    unsigned Flags = 0;
    bool Owned = true;
    bool Simple = false;  // shown with ShowMessage
};

class TScriptedApplication final : public IApplication {
public:
    void ProcessMessages() override;
    void ProcessPaintMessages() override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned) override;
    void ShowMessage(const std::string& text) override;
    bool Execute(TFileDialog& dialog) override;
    void Terminate() override { Terminated = true; }
    bool ActivateRunningInstance(const std::string& title) override;

    // Answers for the next boxes; with none queued, Answer decides, or a box is answered with its
    // first button.
    std::deque<int> BoxAnswers;
    std::function<int(const SShownBox&)> Answer;
    // Told of every box as it is shown, with the answer it got (IDOK for the simple dialog).
    std::function<void(const SShownBox&, int answer)> Shown;
    // Names for the next dialogs; nullopt cancels.
    std::deque<std::optional<std::string>> DialogAnswers;
    // Input the user gives while the window works (a click, say): each is dispatched by the next
    // ProcessMessages, never by ProcessPaintMessages.
    std::deque<std::function<void()>> PendingInput;
    // Called at every pump of either kind, before any input is dispatched: where the console's
    // run hears that it is to end.
    std::function<void()> Pumped;
    // Titles that count as a running instance for ActivateRunningInstance.
    std::vector<std::string> RunningInstances;

    std::vector<SShownBox> Boxes;
    std::vector<TFileDialog> Dialogs;
    std::vector<std::string> Activated;
    long Pumps = 0;
    long PaintPumps = 0;
};

}  // namespace yfs::ui
