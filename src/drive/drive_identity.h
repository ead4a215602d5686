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

}  // namespace yfs
