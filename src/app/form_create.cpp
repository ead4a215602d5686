// SPDX-License-Identifier: MIT
// Start-up of the main window: single instance, settings, caption and notice.

#include "app/main_form.h"
#include "config/default_parameters.h"
#include "firmware/error_messages.h"

namespace yfs {

void TMainForm::FormCreate()
{
    // 1. Single instance: a running instance under this title is brought to the front and this
    // one ends without showing any window of its own.
    if (!instanceLock_.Acquire(Application.Title)) {
        Application.ActivateRunningInstance(Application.Title);
        Application.ShowMainForm = false;
        Application.Terminate();
        return;
    }
    // No drive gets a command from here while another program of this project uses the drives.
    if (!driveLock_.AcquireDrives(Application.Title)) {
        Application.ShowMainForm = false;
        Application.Terminate();
        return;
    }
    if (StartingWithDrives && !StartingWithDrives()) {
        Application.ShowMainForm = false;
        Application.Terminate();
        return;
    }
    Application.ListenForActivation(Application.Title);

    // 2. Text buffer and error texts.
    TextBuffer = std::make_unique<std::array<char, TextBufferSize>>();
    SelectErrorMessages(false);

    // 3. Settings.
    const SParameter settings = loadParameters_();
    ApplySettings(settings);

    // 4. Caption.
    SetCaptionFromSettings(settings.Main);

    // 5. Nothing to select or start before the firmware and drives are known.
    SelDevice.SetEnabled(false);
    BitBtn2.SetEnabled(false);

    // 6. Firmware and drives; a failure has shown its box and leaves the window as it is.
    if (!StartupFirmwareAndDrives()) return;

    // 7. Notice.
    if (!Silent) AddNoticeLines();
}

void TMainForm::ApplySettings(const SParameter& p)
{
    const SOtherSettings& other = p.OtherSettings;
    const SArgumentDefault& def = p.ArgumentDefault;
    const SArgumentEnabled& en = p.ArgumentEnabled;

    CheckSum = other.CheckSum;
    HardwareID = other.HardwareID;
    ModelName = other.ModelName;
    AvailableModel = other.AvailableModel;
    Silent = def.s;
    RepeatIdeFlashTimes = def.a;
    EraseReservedBlocks = def.k;
    EraseUnusedBlocks = !def.u;
    Verify = other.Verify;
    UpdaterMode = p.Main.Updater;
    if (Verify) check_verify.SetChecked(true);

    const std::pair<ui::TMenuItem*, bool> shown[] = {
        {&Silent1, en.s},
        {&CheckYFSFile1, en.c},
        {&CheckYFSBuffer1, en.b},
        {&Help1, en.h},
        {&VersionInformation1, en.v},
        {&EraseFlashROM1, en.e},
        {&IDEFlash1, en.i},
        {&Drive1, en.n},
        {&OverwriteReservedBlocks1, en.k},
        {&KeepUnusedBlocks1, en.u},
        {&RepeatIDEFlashTimes1, en.a},
        {&OutputDefaultParameterFile1, en.p},
        {&OutputParameterBuffer1, en.m},
        {&OutputYFSBuffer1, en.o},
        {&GetFixDataCheckSum1, en.f},
        {&GetTestParameterFile1, en.t},
        {&IgnoreAskingQuestions1, en.y},
        {&Disable98MEAutoDetectDrive1, en.Disable98AutoInsertNotification},
    };
    for (const auto& [item, visible] : shown) item->Visible = visible;

    Silent1.Checked = def.s;
    OverwriteReservedBlocks1.Checked = def.k;
    KeepUnusedBlocks1.Checked = def.u;
    IDEFlash1.Checked = def.i;
    IgnoreAskingQuestions1.Checked = def.y;
    Disable98MEAutoDetectDrive1.Checked = def.Disable98AutoInsertNotification;
    Drive1.Tag = def.n;
    RepeatIDEFlashTimes1.Tag = def.a;

    AvailableModels = p.AvailableModelNames;

    // Updater mode has no file panel; the window is lower by its height.
    Panel2.SetVisible(!UpdaterMode);
    SetClientSize(FormClientWidth, UpdaterMode ? FormClientHeight - FilePanelHeight : FormClientHeight);
}

void TMainForm::SetCaptionFromSettings(const SMainParameter& main)
{
    std::string caption;
    if (main.ShowCaption) {
        caption = main.ProgramName + " ";
        if (main.ShowVersion) caption += std::string(ProgramVersion) + " ";
        if (main.ShowDate) caption += ProgramDate;
    }
    SetCaption(caption);
}

void TMainForm::AddNoticeLines()
{
    for (const char* line : {"Important Notice:", "Do not restart or shutdown your system", " until it prompts you to do so.",
                             "Violating the aformentioned principle", " will damage your drive!"})
        ListBox1.AddItem(line);
    ListBox1.Repaint();
    Label1.SetVisible(true);
    Edit2.SetVisible(true);
}

}  // namespace yfs
