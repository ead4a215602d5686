// SPDX-License-Identifier: MIT
#pragma once
// The firmware the updater holds: the current firmware that Start writes, and the three start-up
// candidates taken from the YFS3 payload buffers. The main window owns one of these for the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "firmware/firmware_load.h"
#include "firmware/yfs_parameter.h"

namespace yfs {

struct SFirmwareCandidate {
    SYFSParameter Record;
    std::vector<std::uint8_t> Image;  // released once promoted
    std::uint32_t ImageLength = 0;
    bool Valid = true;

    // Takes a loaded container's record and image; drops the slot when the load was refused.
    void Take(SFirmwareLoad&& load);
    // Frees the image and takes the slot out of the choice for the rest of the run.
    void Drop();
    // The image as long as its recorded length.
    std::span<const std::uint8_t> ImageBytes() const;
};

inline constexpr std::size_t CandidateSlotCount = 3;

struct SLoadedFirmware {
    SYFSParameter CurrentFirmware;
    std::vector<std::uint8_t> FirmwareData;  // empty until a firmware is loaded
    std::uint32_t FirmwareDataLength = 0;
    bool CvtMode = false;
    std::array<SFirmwareCandidate, CandidateSlotCount> Candidates;
    int CandidateCount = 0;
    bool FirmwareChosen = false;
    // The drive identity a choice among several candidates was made for (model text, hardware ID).
    std::string ChosenForModel;
    std::string ChosenForHardwareId;

    // Makes one start-up candidate the current firmware: the record is copied, the data buffer is
    // replaced by a copy of the slot's image, and the slot's image is released. The slot's valid
    // flag is not changed.
    void PromoteCandidate(std::size_t slot);

    // Makes a loaded firmware the current one: its record, its image and whether it is a CVT image.
    void TakeCurrent(SFirmwareLoad&& load);
    // What a refused file load leaves: refused by its length, the previous record and image stay
    // in place, with the new file's CVT mode and no length; refused by its parse, no image is held
    // any more. Either way nothing is loaded that Start could write.
    void KeepAfterRefusedLoad(const SFirmwareLoad& load);

    // Releases the firmware buffers, as the window does when it closes.
    void Release();

    int ValidCandidateCount() const;
    // Promotes the first valid slot (in the order 1, 2, 3).
    void PromoteFirstValidCandidate();
    // The current firmware's image as long as its recorded length.
    std::span<const std::uint8_t> CurrentImage() const;
};

}  // namespace yfs
