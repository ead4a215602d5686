// Drive-to-firmware matching. Compiled with the main window, whose state it reads and fills.

#include "firmware/check_firmware.h"

#include <algorithm>
#include <span>

#include "app/main_form.h"
#include "drive/drive_identity.h"
#include "firmware/error_messages.h"
#include "firmware/firmware_identity.h"

namespace yfs {

namespace {

// True when a drive text passes: the single firmware carries it, or some valid candidate does.
template <class Reader>
bool AnyFirmwareCarries(const SLoadedFirmware& f, bool candidates, const std::string& driveText, Reader read)
{
    // Equality is exact, with no trimming or case folding; with candidates and no valid slot the
    // answer is false.
    if (!candidates) return read(f.CurrentImage()) == driveText;
    return std::any_of(f.Candidates.begin(), f.Candidates.end(),
                       [&](const SFirmwareCandidate& slot) { return slot.Valid && read(slot.ImageBytes()) == driveText; });
}

}  // namespace

// Works in two stages: first the firmware side, dropping candidates whose data fails, then the
// drive side, filtering the attached drives against what is left. The selector is filled only
// after both succeed, so on failure it keeps its earlier lines while MatchedDrives has already
// been cleared.
std::optional<std::string> CheckFirmware(TMainForm& form)
{
    SLoadedFirmware& f = form.Firmware;
    form.MatchedDrives.clear();
    if (!form.UpdaterMode && f.FirmwareData.empty()) return std::string(ErrorMessages[ErrLoadFile]);

    const bool candidates = form.UpdaterMode && !f.FirmwareChosen;
    if (!f.CvtMode) {
        if (!candidates) {
            if (auto failure = CheckFirmwareData(f.CurrentImage(), f.CurrentFirmware, form.CheckSum,
                                                 form.AvailableModel, form.AvailableModels))
                return failure;
        } else {
            f.CandidateCount = 0;
            for (SFirmwareCandidate& slot : f.Candidates) {
                if (!slot.Valid) continue;
                // A returned text means failure, even an empty one, so the optional is tested and
                // the reason is discarded; one bad candidate does not stop the others.
                if (CheckFirmwareData(slot.ImageBytes(), slot.Record, form.CheckSum, form.AvailableModel,
                                      form.AvailableModels))
                    slot.Drop();
                else
                    ++f.CandidateCount;
            }
            if (f.CandidateCount == 0) return std::string("No YFS matching in CheckFirmare");
            if (f.CandidateCount == 1) {
                f.PromoteFirstValidCandidate();
                f.FirmwareChosen = true;
            }
        }
    }

    const std::vector<EDriveIndex> drives = EnumerateCdDrives();
    if (f.CvtMode) {
        form.MatchedDrives = drives;
    } else {
        // Asked again rather than reusing the earlier flag: a sole surviving candidate has just
        // been promoted, and then the drives are compared with the current image instead of the
        // slots.
        const bool open = form.UpdaterMode && !f.FirmwareChosen;
        for (EDriveIndex d : drives) {
            form.WaitDriveReady(d);
            bool keep = true;
            if (form.ModelName)
                keep = AnyFirmwareCarries(f, open, ReadDriveModelName(d),
                                          [](std::span<const std::uint8_t> image) { return GetFirmwareModelName(image); });
            // With several candidates open, model and hardware ID are tested separately: a drive
            // whose model is in one slot and whose ID is in another stays listed here.
            // ShowFirmwareSummary later demands both from the same slot.
            if (keep && form.HardwareID)
                keep = AnyFirmwareCarries(f, open, ReadDriveHardwareId(d), [](std::span<const std::uint8_t> image) {
                    return GetFirmwareHardwareId(image);
                });
            if (keep && form.AvailableModel) {
                const std::string model = ReadDriveModelName(d);
                keep = std::find(form.AvailableModels.begin(), form.AvailableModels.end(), model) !=
                       form.AvailableModels.end();
            }
            if (keep) form.MatchedDrives.push_back(d);
        }
    }
    if (form.MatchedDrives.empty()) return std::string("The drive and firmware file don't match!!");

    form.SelDevice.ClearItems();
    // Lines go in the order of MatchedDrives, because ShowFirmwareSummary uses the selected line's
    // index to find the drive there.
    for (EDriveIndex d : form.MatchedDrives) form.SelDevice.AddItem(DriveSelectorLine(d, !form.UpdaterMode));
    form.SelDevice.SetItemIndex(0);
    form.StatusBar1.SetPanelText(0, form.SelDevice.SelectedText().substr(0, 24));
    form.SelDevice.SetEnabled(true);
    return std::nullopt;
}

std::optional<std::string> ShowFirmwareSummary(TMainForm& form)
{
    SLoadedFirmware& f = form.Firmware;
    char* text = form.TextBuffer ? form.TextBuffer->data() : nullptr;
    auto showCheckSum = [&form, text] {
        // Four hex digits and the terminator fit the 8 bytes used when the form has no text
        // buffer.
        char local[8];
        char* out = text != nullptr ? text : local;
        std::snprintf(out, text != nullptr ? TextBufferSize : sizeof local, "%04X", form.ImageCheckSum);
        form.Edit2.SetText(out);
    };
    // Emptied first so that a refusal below leaves no checksum of an earlier firmware on show.
    form.Edit2.SetText("");

    if (f.CvtMode) {
        form.Edit1.SetText(CvtModelText);
        form.ImageCheckSum = CheckSum16(f.CurrentImage());
        showCheckSum();
        return std::nullopt;
    }

    if (form.UpdaterMode && !f.FirmwareChosen) {
        const int item = form.SelDevice.ItemIndex();
        if (item < 0 || static_cast<std::size_t>(item) >= form.MatchedDrives.size()) return std::string("No conforming YFS");
        const EDriveIndex d = form.MatchedDrives[static_cast<std::size_t>(item)];
        const std::string driveModel = ReadDriveModelName(d);
        const std::string driveId = ReadDriveHardwareId(d);
        f.CandidateCount = 0;
        for (SFirmwareCandidate& slot : f.Candidates) {
            if (!slot.Valid) continue;
            // Both texts must match here whatever the ModelName and HardwareID settings say, since
            // this choice has to end with exactly one firmware.
            const bool fits = GetFirmwareModelName(slot.ImageBytes()) == driveModel &&
                              GetFirmwareHardwareId(slot.ImageBytes()) == driveId;
            if (fits)
                ++f.CandidateCount;
            else
                slot.Drop();
        }
        if (f.CandidateCount > 1) return std::string("The number of conforming YFS are more than one.\n");
        if (f.CandidateCount == 0) return std::string("No conforming YFS");
        f.PromoteFirstValidCandidate();
    }

    const std::uint8_t type = f.CurrentFirmware.AtapiFlashType;
    const std::span<const std::uint8_t> image = f.CurrentImage();
    // The identity is read before the reserved blocks are zeroed, so a block lying over those
    // bytes does not blank the shown text.
    const std::string model = GetFirmwareModelName(image);
    const std::string revision = GetFirmwareVersion(image, type);
    const std::string info = IsPioneerModel(model) ? std::string() : GetFirmwareVendorInfo(image, type);
    form.Edit1.SetText(model + " " + revision + " " + info);

    // Reserved blocks are written as zeros. A block reaching past the image is cleared up to the
    // image's end only.
    const std::size_t length = image.size();
    for (const SYFSReserveBlock& block : f.CurrentFirmware.ReserveBlocks) {
        if (block.Address >= length) continue;
        // For a 0x100000-byte image, a block at 0xFFFF0 of length 0x20 would end at 0x100010 and
        // is cut to 0x100000, clearing 16 bytes.
        const std::size_t end = std::min<std::size_t>(length, std::size_t{block.Address} + block.Length);
        std::fill(f.FirmwareData.begin() + block.Address, f.FirmwareData.begin() + static_cast<std::ptrdiff_t>(end),
                  std::uint8_t{0});
    }
    // Taken after the clearing, so it covers the zeros and can differ from the HeaderCheckSum that
    // CheckFirmwareData compared with the image before it.
    form.ImageCheckSum = CheckSum16(f.CurrentImage());
    showCheckSum();
    return std::nullopt;
}

}  // namespace yfs
