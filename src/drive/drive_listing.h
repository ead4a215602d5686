// SPDX-License-Identifier: MIT
#pragma once
// What the transport found, drive by drive, for listings: where each drive is and what it says.

#include <string>
#include <vector>

#include "drive/drive_index.h"

namespace yfs {

struct SDriveListing {
    EDriveIndex Index = 0;
    std::string Provider;  // "WNASPI32.DLL" with its path, or "built-in adapter"
    std::string Device;    // adapter:target:lun, and the platform's device for the built-in adapter
    std::string Model, Revision, VendorInfo, HardwareId;
    bool TrayOpen = false;
    bool MediumPresent = false;
};

std::vector<SDriveListing> ListDrives();

}  // namespace yfs
