// SPDX-License-Identifier: MIT
// The second half of start-up: the firmware from the payload buffers (Updater mode) or the list
// of CD-ROM drives (file mode).

#include "app/main_form.h"
#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"
#include "app/check_firmware.h"
#include "firmware/cvt_image.h"
#include "firmware/yfs_container.h"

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
    SLoadedFirmware& f = Firmware;
    const std::span<const std::uint8_t> cvt = payload_(EPayloadBuffer::Cvt);
    if (IsCvtImage(cvt)) {
        // The CVT image takes precedence; the YFS3 buffers are not looked at.
        const std::uint32_t length = GetYFSLength(cvt);
        if (length == 0) {
            ShowError("Get CVT Length fail !");
            return false;
        }
        f.CvtMode = true;
        // A prefix below 40 leaves no data; the parser refuses it below.
        f.FirmwareDataLength = length >= CvtOverhead ? length - static_cast<std::uint32_t>(CvtOverhead) : 0;
        f.FirmwareData.clear();
        if (IsParseableFirmware(cvt)) f.FirmwareData.assign(f.FirmwareDataLength, 0);
        if (!IsParseableFirmware(cvt) || !ParseCvtImage(cvt, f.CurrentFirmware, f.FirmwareData)) {
            f.FirmwareData.clear();
            f.FirmwareData.shrink_to_fit();
            ShowError("No CVT inside !");
            return false;
        }
        // A cut image is never flashed: its length is the only sign of one.
        if (!IsWellFormedCvtLength(length)) {
            f.FirmwareData.clear();
            f.FirmwareData.shrink_to_fit();
            ShowError(CvtLengthProblem(length));
            return false;
        }
    } else {
        f.CandidateCount = 0;
        for (std::size_t i = 0; i < CandidateSlotCount; ++i) {
            SFirmwareCandidate& slot = f.Candidates[i];
            const std::span<const std::uint8_t> content = payload_(YfsBuffers[i]);
            const std::uint32_t length = GetYFSLength(content);
            if (length == 0 || !IsParseableFirmware(content)) {
                slot.Drop();
                continue;
            }
            slot.Image.assign(length, 0);
            slot.ImageLength = length;
            if (ParseFirmwareImage(content, slot.Record, slot.Image))
                ++f.CandidateCount;
            else
                slot.Drop();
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
    }
    ShowProviderRefusal();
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
