// SPDX-License-Identifier: MIT
#pragma once
// The drives of the transport's device table by index, and their identity texts as the drives
// report them. Nothing is cached: every reader asks the drive anew; an empty text means the
// drive did not answer.

#include <string>
#include <vector>

#include "drive/drive_index.h"

namespace yfs {

bool IsDriveIndexValid(EDriveIndex drive);
std::vector<EDriveIndex> EnumerateCdDrives();

std::string ReadDriveModelName(EDriveIndex drive);  // INQUIRY bytes 8-31
std::string ReadDriveRevision(EDriveIndex drive);   // INQUIRY bytes 32-35
std::string ReadDriveVendorInfo(EDriveIndex drive); // INQUIRY bytes 40-45
// From the vendor hardware-ID reply ("YOVA" ... bytes 18-19), else INQUIRY bytes 38-39.
std::string ReadDriveHardwareId(EDriveIndex drive);

// A model text of the maker whose drives carry no vendor info worth showing.
bool IsPioneerModel(const std::string& model);

// A line of the drive selector: model, a blank, revision, a blank, and the vendor info when it is
// wanted and the drive is no "PIONEER".
std::string DriveSelectorLine(EDriveIndex drive, bool withVendorInfo);

}  // namespace yfs
