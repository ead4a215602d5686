#pragma once
// Which attached drives the loaded firmware may go to: the firmware data check, the narrowing of
// the start-up candidates, the drive filter, and the drive selector's lines.

#include <optional>
#include <string>

namespace yfs {

class TMainForm;

// A failure text, or none when at least one drive fits; fills MatchedDrives and SelDevice.
std::optional<std::string> CheckFirmware(TMainForm& form);

// Settles the one firmware to write, clears its reserved blocks and shows its identity and
// checksum; a failure text, or none.
std::optional<std::string> ShowFirmwareSummary(TMainForm& form);

// The fixed model text shown for a CVT image.
inline constexpr const char* CvtModelText = "YOVA    XRW-7720K";

}  // namespace yfs
