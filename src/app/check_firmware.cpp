// SPDX-License-Identifier: MIT
// Drive-to-firmware matching and the firmware summary: the drives are read and waited for here,
// the firmware's steps decide, and the results go into the window's controls.

#include "app/check_firmware.h"

#include <cstdio>

#include "app/main_form.h"
#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"
#include "firmware/firmware_identity.h"
#include "firmware/firmware_matching.h"

namespace yfs {

// Vets the loaded firmware first, then finds the attached drives it fits and offers them in
// SelDevice, with the first one selected. A CVT image takes every drive found, without waiting or
// matching. Each early return gives a failure text, and LastDriveSearch tells apart the cases that
// share the mismatch text. ShowFirmwareSummary relies on the lists filled here when it still has
// to choose a candidate in updater mode.
std::optional<std::string> CheckFirmware(TMainForm& form)
{
    SLoadedFirmware& f = form.Firmware;
    // Cleared before the vetting, so a refused firmware leaves no drives from an earlier search.
    form.MatchedDrives.clear();
    const SFirmwareChecks checks = form.FirmwareChecks();
    if (auto failure = VetLoadedFirmware(f, form.UpdaterMode, checks)) return failure;

    const std::vector<EDriveIndex> drives = EnumerateCdDrives();
    if (f.CvtMode) {
        form.MatchedDrives = drives;
    } else {
        for (EDriveIndex d : drives) {
            form.WaitDriveReady(d);
            // The texts are passed as callables, so the drive is queried only when the matching
            // asks for one.
            const SDriveTexts texts{[d] { return ReadDriveModelName(d); }, [d] { return ReadDriveHardwareId(d); }};
            if (DriveFitsFirmware(f, form.UpdaterMode, checks, texts)) form.MatchedDrives.push_back(d);
        }
    }
    if (form.MatchedDrives.empty()) {
        // A drive the user may not open cannot be matched: say that rather than a mismatch.
        const std::string refused = AtapiTransport().AccessProblem();
        if (!refused.empty()) {
            form.LastDriveSearch = TMainForm::EDriveSearch::NoAccess;
            form.AddLogLine(refused);
            return refused;
        }
        // No drive at all is no mismatch: the box stays, and the log says what is missing.
        form.LastDriveSearch = drives.empty() ? TMainForm::EDriveSearch::NoDrive : TMainForm::EDriveSearch::NoneFits;
        if (drives.empty()) form.AddLogLine(NoCdDriveText);
        return std::string(DriveAndFirmwareMismatchText);
    }
    form.LastDriveSearch = TMainForm::EDriveSearch::Found;

    form.SelDevice.ClearItems();
    // Items go in in the order of MatchedDrives, so an item's index is also its drive's index
    // there; ShowFirmwareSummary depends on this.
    for (EDriveIndex d : form.MatchedDrives) form.SelDevice.AddItem(DriveSelectorLine(d, !form.UpdaterMode));
    form.SelDevice.SetItemIndex(0);
    form.StatusBar1.SetPanelText(0, form.SelDevice.SelectedText().substr(0, 24));
    form.SelDevice.SetEnabled(true);
    return std::nullopt;
}

// Reads the drive without waiting for it to become ready, unlike the search in CheckFirmware.
bool ChosenFirmwareFits(const TMainForm& form, EDriveIndex d)
{
    const SDriveTexts texts{[d] { return ReadDriveModelName(d); }, [d] { return ReadDriveHardwareId(d); }};
    return ChosenFirmwareFitsDrive(form.Firmware, form.UpdaterMode, texts);
}

std::optional<std::string> ShowFirmwareSummary(TMainForm& form)
{
    SLoadedFirmware& f = form.Firmware;
    char* text = form.TextBuffer ? form.TextBuffer->data() : nullptr;
    // Four hex digits with leading zeros: a sum of 0xA3 shows as 00A3. A 16-bit sum needs five
    // bytes with its terminator, so the local array is enough before FormCreate has made
    // TextBuffer.
    auto showCheckSum = [&form, text] {
        char local[8];
        char* out = text != nullptr ? text : local;
        std::snprintf(out, text != nullptr ? TextBufferSize : sizeof local, "%04X", form.ImageCheckSum);
        form.Edit2.SetText(out);
    };
    form.Edit2.SetText("");

    if (f.CvtMode) {
        form.Edit1.SetText(CvtModelText);
        form.ImageCheckSum = CheckSum16(f.CurrentImage());
        showCheckSum();
        return std::nullopt;
    }

    if (form.UpdaterMode && !f.FirmwareChosen) {
        const int item = form.SelDevice.ItemIndex();
        // With nothing selected the index is negative, and no candidate can be chosen.
        if (item < 0 || static_cast<std::size_t>(item) >= form.MatchedDrives.size()) return std::string(NoConformingYfsText);
        const EDriveIndex d = form.MatchedDrives[static_cast<std::size_t>(item)];
        if (auto failure = ChooseCandidateForDrive(f, ReadDriveModelName(d), ReadDriveHardwareId(d))) return failure;
    }

    const std::uint8_t type = f.CurrentFirmware.AtapiFlashType;
    const std::span<const std::uint8_t> image = f.CurrentImage();
    const std::string model = GetFirmwareModelName(image);
    const std::string revision = GetFirmwareVersion(image, type);
    // A Pioneer model gets no vendor information, so its line ends after the revision and a space.
    const std::string info = IsPioneerModel(model) ? std::string() : GetFirmwareVendorInfo(image, type);
    form.Edit1.SetText(model + " " + revision + " " + info);

    // The identity is read before the reserved blocks are cleared and the checksum taken after, so
    // the sum shown is that of the cleared image.
    ClearReservedBlocks(f);
    form.ImageCheckSum = CheckSum16(f.CurrentImage());
    showCheckSum();
    return std::nullopt;
}

}  // namespace yfs
