// SPDX-License-Identifier: MIT
// The window's commands other than Start: loading a firmware file, the option toggles, the menu
// items, the drive selector, the Verify box, and closing.

#include <cstdio>
#include <cstring>

#include "app/main_form.h"
#include "config/file_utils.h"
#include "app/check_firmware.h"
#include "firmware/firmware_load.h"

namespace yfs {

namespace {

// No firmware file is this large; a larger one is refused before it is read into memory.
constexpr std::uint64_t MaxFirmwareFileLength = 256ull << 20;

// The box a refused load step shows for a file; the CVT length check's message is its own box.
std::string FileLoadBox(const SFirmwareLoad& load)
{
    switch (*load.RefusedAt) {
    case EFirmwareLoadStep::Length: return "GetYFSLength";
    case EFirmwareLoadStep::Parse: return "No YFS inside !";
    case EFirmwareLoadStep::CvtLength: return load.Failure;
    }
    return load.Failure;
}

}  // namespace

void TMainForm::RefuseFile(const std::string& box, const std::string& cause)
{
    LastLoadProblem = cause;
    // The box keeps its own text; the log says why in plain words.
    if (!cause.empty()) AddLogLine("The firmware file " + OpenDialog1.FileName + " cannot be loaded: " + cause + ".");
    ShowError(box);
}

void TMainForm::BitBtn1Click()
{
    if (!Application.Execute(OpenDialog1)) return;
    BitBtn2.SetEnabled(false);
    LastDriveSearch = EDriveSearch::NotDone;
    LastLoadProblem.clear();

    // One descriptor for the size and the data: opened without blocking, a regular file only,
    // read to its last byte.
    SReadFileResult read = ReadRegularFile(OpenDialog1.FileName, MaxFirmwareFileLength);
    if (read.Failure != EReadFileFailure::None) {
        RefuseFile(read.Failure == EReadFileFailure::Length ? "GetFileLength" : "ReadFileBinary", read.Reason);
        return;
    }
    SFirmwareLoad load = LoadFirmwareFile(read.Bytes);
    if (!load.Loaded()) {
        Firmware.KeepAfterRefusedLoad(load);
        const bool ownBox = load.RefusedAt == EFirmwareLoadStep::CvtLength;
        RefuseFile(FileLoadBox(load), ownBox ? std::string() : load.Failure);
        return;
    }
    Firmware.TakeCurrent(std::move(load));
    if (!CheckLoadedFirmware()) return;
    Edit1.SetVisible(true);
    ListBox1.Repaint();
}

void TMainForm::BitBtn4Click()
{
    // Closing the main window ends the program; the close handler releases what it holds.
    FormClose();
    Application.Terminate();
}

void TMainForm::Silent1Click()
{
    Application.ShowMessage(Silent ? "Not Silent now" : "Silent now");
    Silent = !Silent;
}

void TMainForm::OverwriteReservedBlocks1Click()
{
    Application.ShowMessage(EraseReservedBlocks ? "Not Erase Reserved Blocks now" : "Erase Resrved Blocks now");
    EraseReservedBlocks = !EraseReservedBlocks;
}

void TMainForm::KeepUnusedBlocks1Click()
{
    Application.ShowMessage(EraseUnusedBlocks ? "Not Erase Unused Blocks now" : "Erase Unused Blocks now");
    EraseUnusedBlocks = !EraseUnusedBlocks;
}

void TMainForm::RepeatIDEFlashTimes1Click()
{
    // Compared with 1 as a whole number: a count of 100 becomes 1 on the first use.
    const bool once = RepeatIdeFlashTimes == 1;
    Application.ShowMessage(once ? "Not repeat IDE flash time now" : "repeat IDE flash time now");
    RepeatIdeFlashTimes = once ? 0 : 1;
}

void TMainForm::Drive1Click()
{
    const int item = SelDevice.ItemIndex();
    if (!MatchedDrives.empty() && item >= 0 && static_cast<std::size_t>(item) < MatchedDrives.size())
        Application.ShowMessage("Selected Drive Index : " + std::to_string(MatchedDrives[static_cast<std::size_t>(item)]));
    else
        Application.ShowMessage("Default Drive Index : " + std::to_string(Drive1.Tag));
}

void TMainForm::OutputDefaultParameterFile1Click()
{
    // No message in the window, as ever; a refused or failed write says why on standard error.
    std::string error;
    if (Application.Execute(SaveDialog1) && !WriteDefaultParameterFile(SaveDialog1.FileName, &error))
        std::fprintf(stderr, "%s\n", error.c_str());
}

void TMainForm::IDEFlash1Click() {}

void TMainForm::EraseFlashROM1Click() {}

void TMainForm::SelDeviceChange()
{
    if (SelDevice.Items().empty()) return;
    StatusBar1.SetPanelText(0, SelDevice.SelectedText().substr(0, 24));
}

void TMainForm::check_verifyClick()
{
    Verify = check_verify.Checked();
}

void TMainForm::FormClose()
{
    TextBuffer.reset();
    Firmware.Release();
}

}  // namespace yfs
