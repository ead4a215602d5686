#include "ui/scripted_application.h"

#include <algorithm>

namespace yfs::ui {

void TScriptedApplication::ProcessMessages()
{
    ++Pumps;
    while (!PendingInput.empty()) {
        auto input = std::move(PendingInput.front());
        PendingInput.pop_front();
        input();
    }
}

int TScriptedApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags, bool owned)
{
    Boxes.push_back({text, caption, flags, owned, false});
    if (!BoxAnswers.empty()) {
        const int answer = BoxAnswers.front();
        BoxAnswers.pop_front();
        return answer;
    }
    switch (flags & 0x0F) {
    case MB_YESNO: return IDYES;
    default: return IDOK;
    }
}

void TScriptedApplication::ShowMessage(const std::string& text)
{
    Boxes.push_back({text, Title, MB_OK, true, true});
}

bool TScriptedApplication::Execute(TFileDialog& dialog)
{
    Dialogs.push_back(dialog);
    if (DialogAnswers.empty()) return false;
    const auto answer = DialogAnswers.front();
    DialogAnswers.pop_front();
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
