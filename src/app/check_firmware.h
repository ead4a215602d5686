// SPDX-License-Identifier: MIT
#pragma once
// Which attached drives the loaded firmware may go to, and the firmware summary: the window's
// side of both, over the firmware's own steps.

#include <optional>
#include <string>

#include "drive/drive_index.h"

namespace yfs {

class TMainForm;

// A failure text, or none when at least one drive fits; fills MatchedDrives and SelDevice.
std::optional<std::string> CheckFirmware(TMainForm& form);

// Whether the firmware settled at start-up may go to this drive: with several candidates it was
// chosen for the first drive offered, and only a drive of the same model and hardware ID fits it.
bool ChosenFirmwareFits(const TMainForm& form, EDriveIndex drive);

// Settles the one firmware to write, clears its reserved blocks and shows its identity and
// checksum; a failure text, or none.
std::optional<std::string> ShowFirmwareSummary(TMainForm& form);

}  // namespace yfs
