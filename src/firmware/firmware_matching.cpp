// SPDX-License-Identifier: MIT
#include "firmware/firmware_matching.h"

#include <algorithm>
#include <span>

#include "firmware/error_messages.h"
#include "firmware/firmware_identity.h"

namespace yfs {

namespace {

// True when a drive text passes: the single firmware carries it, or some valid candidate does.
template <class Reader>
bool AnyFirmwareCarries(const SLoadedFirmware& f, bool candidates, const std::string& driveText, Reader read)
{
    // The current image is compared at its recorded length, and the text must match exactly, not
    // as a prefix.
    if (!candidates) return read(f.CurrentImage()) == driveText;
    // Each call tests one text only, so the model name may be found in one slot and the hardware
    // ID in another. ChooseCandidateForDrive later asks both of the same slot. With no valid slot
    // the answer is false.
    return std::any_of(f.Candidates.begin(), f.Candidates.end(),
                       [&](const SFirmwareCandidate& slot) { return slot.Valid && read(slot.ImageBytes()) == driveText; });
}

// Start-up candidates count only in updater mode and until vetting has settled on a single one.
// ChooseCandidateForDrive promotes a slot without setting FirmwareChosen, so the candidates still
// count as open afterwards and ChosenFirmwareFitsDrive goes on comparing the drive's identity.
bool CandidatesOpen(const SLoadedFirmware& f, bool updaterMode)
{
    return updaterMode && !f.FirmwareChosen;
}

}  // namespace

std::optional<std::string> VetLoadedFirmware(SLoadedFirmware& f, bool updaterMode, const SFirmwareChecks& checks)
{
    if (!updaterMode && f.FirmwareData.empty()) return std::string(ErrorMessages[ErrLoadFile]);
    if (f.CvtMode) return std::nullopt;
    // The list must be set even when the model check is off, because it is dereferenced here
    // either way; only the two returns above do without it.
    const TLines& models = *checks.AvailableModels;
    if (!CandidatesOpen(f, updaterMode))
        return CheckFirmwareData(f.CurrentImage(), f.CurrentFirmware, checks.CheckSum, checks.AvailableModel, models);

    f.CandidateCount = 0;
    for (SFirmwareCandidate& slot : f.Candidates) {
        if (!slot.Valid) continue;
        // A returned text means the check failed, so the true branch is the one that drops the
        // slot.
        if (CheckFirmwareData(slot.ImageBytes(), slot.Record, checks.CheckSum, checks.AvailableModel, models))
            slot.Drop();
        else
            ++f.CandidateCount;
    }
    if (f.CandidateCount == 0) return std::string("No YFS matching in CheckFirmare");
    // Promotion releases the slot's image, so FirmwareChosen must be set with it: from then on the
    // checks read the current image instead of the emptied slot. If one of three slots fails, the
    // count is 2, nothing is promoted and the drive's identity decides later.
    if (f.CandidateCount == 1) {
        f.PromoteFirstValidCandidate();
        f.FirmwareChosen = true;
    }
    return std::nullopt;
}

bool DriveFitsFirmware(const SLoadedFirmware& f, bool updaterMode, const SFirmwareChecks& checks,
                       const SDriveTexts& drive)
{
    const bool open = CandidatesOpen(f, updaterMode);
    bool keep = true;
    if (checks.ModelName)
        keep = AnyFirmwareCarries(f, open, drive.ModelName(),
                                  [](std::span<const std::uint8_t> image) { return GetFirmwareModelName(image); });
    // Testing keep first spares the drive another command once a check has failed.
    if (keep && checks.HardwareID)
        keep = AnyFirmwareCarries(f, open, drive.HardwareId(),
                                  [](std::span<const std::uint8_t> image) { return GetFirmwareHardwareId(image); });
    if (keep && checks.AvailableModel) {
        const std::string model = drive.ModelName();
        const TLines& models = *checks.AvailableModels;
        // The drive's own model text must equal a whole line of the list; the firmware is not
        // consulted here.
        keep = std::find(models.begin(), models.end(), model) != models.end();
    }
    return keep;
}

std::optional<std::string> ChooseCandidateForDrive(SLoadedFirmware& f, const std::string& driveModel,
                                                   const std::string& driveHardwareId)
{
    f.CandidateCount = 0;
    for (SFirmwareCandidate& slot : f.Candidates) {
        // Slots dropped here are gone for the run and the promoted one gives up its image, so
        // after a success there is nothing left to choose from again.
        if (!slot.Valid) continue;
        const bool fits = GetFirmwareModelName(slot.ImageBytes()) == driveModel &&
                          GetFirmwareHardwareId(slot.ImageBytes()) == driveHardwareId;
        if (fits)
            ++f.CandidateCount;
        else
            slot.Drop();
    }
    // The fitting slots stay valid in this case and the current firmware is left as it was.
    if (f.CandidateCount > 1) return std::string("The number of conforming YFS are more than one.\n");
    if (f.CandidateCount == 0) return std::string(NoConformingYfsText);
    f.PromoteFirstValidCandidate();
    f.ChosenForModel = driveModel;
    f.ChosenForHardwareId = driveHardwareId;
    return std::nullopt;
}

bool ChosenFirmwareFitsDrive(const SLoadedFirmware& f, bool updaterMode, const SDriveTexts& drive)
{
    if (!CandidatesOpen(f, updaterMode) || f.CvtMode) return true;
    // An empty model means no choice has been made yet, which answers false without a drive
    // command. The hardware ID is read only when the model already matches.
    return !f.ChosenForModel.empty() && f.ChosenForModel == drive.ModelName() &&
           f.ChosenForHardwareId == drive.HardwareId();
}

void ClearReservedRanges(std::span<std::uint8_t> bytes, const std::vector<SYFSReserveBlock>& blocks)
{
    for (const SYFSReserveBlock& block : blocks) {
        // A block that starts at or past the end has nothing to clear, and skipping it keeps the
        // start iterator below inside the buffer.
        if (block.Address >= bytes.size()) continue;
        // For an image of 0x100 bytes, a block at 0xF0 of length 0x20 would end at 0x110; the end
        // is cut to 0x100 and bytes 0xF0 to 0xFF are cleared.
        const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{block.Address} + block.Length);
        std::fill(bytes.begin() + block.Address, bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
    }
}

void ClearReservedBlocks(SLoadedFirmware& f)
{
    // CurrentImage gives a read-only view, so a writable one is built over the same buffer with
    // the same limited length.
    ClearReservedRanges(std::span(f.FirmwareData.data(), f.CurrentImage().size()), f.CurrentFirmware.ReserveBlocks);
}

}  // namespace yfs
