// SPDX-License-Identifier: MIT
// The second half of start-up: the firmware from the payload buffers (Updater mode) or the list
// of CD-ROM drives (file mode).

#include "app/main_form.h"
#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"
#include "app/check_firmware.h"
#include "firmware/cvt_image.h"
#include "firmware/firmware_load.h"

namespace yfs {

namespace {
constexpr EPayloadBuffer YfsBuffers[CandidateSlotCount] = {EPayloadBuffer::Yfs1, EPayloadBuffer::Yfs2,
                                                           EPayloadBuffer::Yfs3};
}  // namespace

SFirmwareChecks TMainForm::FirmwareChecks() const
{
    return {CheckSum, HardwareID, ModelName, AvailableModel, &AvailableModels};
}

void TMainForm::ShowError(const std::string& text)
{
    Application.MessageBox(text, "Error", ui::MB_OK | ui::MB_ICONERROR, true);
}

// A provider library refused for who could have changed it is shown before any drive is used;
// the built-in adapter serves the drives instead.
void TMainForm::ShowProviderRefusal()
{
    const std::string& refusal = AtapiTransport().ProviderRefusal();
    if (!refusal.empty()) ShowError(refusal);
}

bool TMainForm::StartupFirmwareAndDrives()
{
    if (UpdaterMode) return StartupFromPayload();

    ShowProviderRefusal();
    const std::vector<EDriveIndex> drives = EnumerateCdDrives();
    if (drives.empty()) {
        // A drive the user may not open is found by no one: say why instead.
        const std::string refused = AtapiTransport().AccessProblem();
        LastDriveSearch = refused.empty() ? EDriveSearch::NoDrive : EDriveSearch::NoAccess;
        AddLogLine(refused.empty() ? std::string(NoCdDriveText) : refused);
        ShowError(refused.empty() ? std::string(NoDriveFoundText) : refused);
        return false;
    }
    LastDriveSearch = EDriveSearch::Found;
    for (EDriveIndex d : drives) SelDevice.AddItem(DriveSelectorLine(d, true));
    SelDevice.SetItemIndex(0);
    StatusBar1.SetPanelText(0, SelDevice.SelectedText().substr(0, 24));
    SelDevice.SetEnabled(true);
    return true;
}

bool TMainForm::StartupFromPayload()
{
    const std::span<const std::uint8_t> cvt = payload_(EPayloadBuffer::Cvt);
    // The CVT image takes precedence; the YFS3 buffers are then not looked at.
    const bool loaded = IsCvtImage(cvt) ? LoadPayloadCvt(cvt) : LoadPayloadCandidates();
    if (!loaded) return false;
    ShowProviderRefusal();
    return CheckLoadedFirmware();
}

bool TMainForm::LoadPayloadCvt(std::span<const std::uint8_t> cvt)
{
    SFirmwareLoad load = LoadFirmware(cvt);
    if (!load.Loaded()) {
        switch (*load.RefusedAt) {
        case EFirmwareLoadStep::Length: ShowError("Get CVT Length fail !"); break;
        case EFirmwareLoadStep::Parse: ShowError("No CVT inside !"); break;
        case EFirmwareLoadStep::CvtLength: ShowError(load.Failure); break;
        }
        return false;
    }
    Firmware.TakeCurrent(std::move(load));
    return true;
}

bool TMainForm::LoadPayloadCandidates()
{
    SLoadedFirmware& f = Firmware;
    f.CandidateCount = 0;
    for (std::size_t i = 0; i < CandidateSlotCount; ++i) {
        SFirmwareLoad load = LoadFirmware(payload_(YfsBuffers[i]));
        if (load.Loaded()) ++f.CandidateCount;
        f.Candidates[i].Take(std::move(load));
    }
    const int valid = f.ValidCandidateCount();
    if (valid == 0) {
        ShowError("No YFS inside !");
        return false;
    }
    if (valid == 1) {
        f.PromoteFirstValidCandidate();
        f.FirmwareChosen = true;
    }
    return true;
}

// The checks and the summary of a firmware just loaded, as start-up and the Load button make
// them: Start is offered once both pass.
bool TMainForm::CheckLoadedFirmware()
{
    if (auto failure = CheckFirmware(*this)) {
        ShowError(*failure);
        return false;
    }
    if (auto failure = ShowFirmwareSummary(*this)) {
        ShowError(*failure);
        return false;
    }
    BitBtn2.SetEnabled(true);
    return true;
}

}  // namespace yfs
