// SPDX-License-Identifier: MIT
#include "ui/scripted_application.h"

#include <algorithm>

namespace yfs::ui {

// Plays the user's part from queues and logs the boxes and dialogs it is given. Both pumps count
// themselves and call Pumped, but only ProcessMessages goes on to run queued input. Requests are
// logged before their answer is chosen.
void TScriptedApplication::ProcessPaintMessages()
{
    ++PaintPumps;
    if (Pumped) Pumped();
}

void TScriptedApplication::ProcessMessages()
{
    ++Pumps;
    if (Pumped) Pumped();
    while (!PendingInput.empty()) {
        // Off the queue before it runs, so an input that pumps again cannot run itself twice.
        auto input = std::move(PendingInput.front());
        PendingInput.pop_front();
        input();
    }
}

int TScriptedApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned)
{
    Boxes.push_back({text, caption, flags, owned, false});
    // The low four bits hold the button set, so an icon flag does not hide MB_YESNO.
    int answer = (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
    if (!BoxAnswers.empty()) {
        answer = BoxAnswers.front();
        BoxAnswers.pop_front();
    } else if (Answer) {
        answer = Answer(Boxes.back());
    }
    if (Shown) Shown(Boxes.back(), answer);
    return answer;
}

void TScriptedApplication::ShowMessage(const std::string& text)
{
    Boxes.push_back({text, Title, MB_OK, true, true});
    if (Shown) Shown(Boxes.back(), IDOK);
}

bool TScriptedApplication::Execute(TFileDialog& dialog)
{
    Dialogs.push_back(dialog);
    if (DialogAnswers.empty()) return false;
    const auto answer = DialogAnswers.front();
    DialogAnswers.pop_front();
    // A queued nullopt is used up as one cancel.
    if (!answer) return false;
    dialog.FileName = *answer;
    return true;
}

bool TScriptedApplication::ActivateRunningInstance(const std::string& title)
{
    if (std::find(RunningInstances.begin(), RunningInstances.end(), title) == RunningInstances.end()) return false;
    Activated.push_back(title);
    return true;
}

}  // namespace yfs::ui
