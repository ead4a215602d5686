// SPDX-License-Identifier: MIT
#include "firmware/loaded_firmware.h"

#include <algorithm>

namespace yfs {

void SFirmwareCandidate::Take(SFirmwareLoad&& load)
{
    if (!load.Loaded()) {
        Drop();
        return;
    }
    // Valid is not set here, so a slot that was dropped earlier stays out even if it takes a good
    // load.
    Record = std::move(load.Record);
    Image = std::move(load.Image);
    ImageLength = static_cast<std::uint32_t>(Image.size());
}

void SFirmwareCandidate::Drop()
{
    // Record and ImageLength keep their old values after a drop; Valid is what tells whether they
    // count.
    Image.clear();
    Image.shrink_to_fit();
    Valid = false;
}

std::span<const std::uint8_t> SFirmwareCandidate::ImageBytes() const
{
    // ImageLength outlives the image once a slot is promoted or dropped, so the smaller length is
    // used and the view is then empty.
    return {Image.data(), std::min<std::size_t>(ImageLength, Image.size())};
}

int SLoadedFirmware::ValidCandidateCount() const
{
    return static_cast<int>(
        std::count_if(Candidates.begin(), Candidates.end(), [](const SFirmwareCandidate& s) { return s.Valid; }));
}

void SLoadedFirmware::PromoteFirstValidCandidate()
{
    const auto slot =
        std::find_if(Candidates.begin(), Candidates.end(), [](const SFirmwareCandidate& s) { return s.Valid; });
    // Without a valid slot the current firmware stays as it is.
    if (slot != Candidates.end()) PromoteCandidate(static_cast<std::size_t>(slot - Candidates.begin()));
}

std::span<const std::uint8_t> SLoadedFirmware::CurrentImage() const
{
    // After a refused load the recorded length is 0, so this view is empty even if the buffer
    // still holds the previous image.
    return {FirmwareData.data(), std::min<std::size_t>(FirmwareDataLength, FirmwareData.size())};
}

void SLoadedFirmware::PromoteCandidate(std::size_t slot)
{
    // A slot number outside the array throws std::out_of_range. Promote a slot only once: its
    // image is released below while its length stays, so another call would make the current image
    // all zeros.
    SFirmwareCandidate& candidate = Candidates.at(slot);
    CurrentFirmware = candidate.Record;
    FirmwareDataLength = candidate.ImageLength;
    // A fresh buffer of the slot's length; bytes the slot's image lacks stay zero.
    FirmwareData.assign(FirmwareDataLength, 0);
    std::copy_n(candidate.Image.begin(), std::min<std::size_t>(candidate.Image.size(), FirmwareDataLength),
                FirmwareData.begin());
    candidate.Image.clear();
    candidate.Image.shrink_to_fit();
}

void SLoadedFirmware::TakeCurrent(SFirmwareLoad&& load)
{
    CvtMode = load.Cvt;
    CurrentFirmware = std::move(load.Record);
    FirmwareData = std::move(load.Image);
    // The length is taken from the buffer after the move, since the load's own image has been
    // handed over.
    FirmwareDataLength = static_cast<std::uint32_t>(FirmwareData.size());
}

void SLoadedFirmware::KeepAfterRefusedLoad(const SFirmwareLoad& load)
{
    CvtMode = load.Cvt;
    FirmwareDataLength = 0;
    // Only a parse refusal frees the buffer; for the other steps the zero length alone hides it.
    if (load.RefusedAt == EFirmwareLoadStep::Parse) {
        FirmwareData.clear();
        FirmwareData.shrink_to_fit();
    }
}

void SLoadedFirmware::Release()
{
    FirmwareData.clear();
    FirmwareData.shrink_to_fit();
    for (auto& candidate : Candidates) {
        candidate.Image.clear();
        candidate.Image.shrink_to_fit();
    }
}

}  // namespace yfs
