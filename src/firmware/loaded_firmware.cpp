#include "firmware/loaded_firmware.h"

#include <algorithm>

namespace yfs {

void SLoadedFirmware::PromoteCandidate(std::size_t slot)
{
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
