// SPDX-License-Identifier: MIT
#pragma once
// The firmware side of deciding where a firmware may go: vetting the loaded firmware and
// narrowing the start-up candidates, the drive filter over a drive's identity texts, choosing
// the candidate for one drive, and clearing the reserved blocks before the image is written.
// Nothing here talks to a drive or a window: the caller reads the drive's texts and shows the
// results.

#include <functional>
#include <optional>
#include <span>
#include <vector>
#include <string>

#include "config/text_lines.h"
#include "firmware/loaded_firmware.h"

namespace yfs {

// The window's checking flags and its list of available models.
struct SFirmwareChecks {
    bool CheckSum = false;
    bool HardwareID = false;
    bool ModelName = false;
    bool AvailableModel = false;
    const TLines* AvailableModels = nullptr;
};

// Vets the loaded firmware before any drive is looked at: the firmware data check of the single
// firmware, or of every valid start-up candidate (those that fail are dropped; one left is
// promoted). A failure text, or none. Nothing is checked for a CVT image.
std::optional<std::string> VetLoadedFirmware(SLoadedFirmware& firmware, bool updaterMode, const SFirmwareChecks& checks);

// A drive's identity texts, read only when a check needs them (each read is a drive command).
struct SDriveTexts {
    std::function<std::string()> ModelName;
    std::function<std::string()> HardwareId;
};

// True when the drive passes every enabled check: the single firmware carries its texts, or,
// while start-up candidates are open, some valid candidate carries each.
bool DriveFitsFirmware(const SLoadedFirmware& firmware, bool updaterMode, const SFirmwareChecks& checks,
                       const SDriveTexts& drive);

// Keeps the candidates whose model name and hardware ID both equal the drive's, releases the
// others and promotes the one left, noting the identity it was chosen for. A failure text when
// none or more than one fits.
std::optional<std::string> ChooseCandidateForDrive(SLoadedFirmware& firmware, const std::string& driveModel,
                                                   const std::string& driveHardwareId);

// Whether the firmware to write was settled for a drive of this model and hardware ID. With
// several candidates the choice above is made once, for the first drive offered; a drive picked
// later gets that firmware only when it is the same model with the same hardware ID. True when
// no choice among candidates was made (one firmware, a file, a CVT image).
bool ChosenFirmwareFitsDrive(const SLoadedFirmware& firmware, bool updaterMode, const SDriveTexts& drive);

// Sets the reserved blocks of the current image to zero; a block reaching past the image is
// cleared up to the image's end only.
void ClearReservedBlocks(SLoadedFirmware& firmware);
// The same for any bytes laid out as the image (a copy read back from the drive, say).
void ClearReservedRanges(std::span<std::uint8_t> bytes, const std::vector<SYFSReserveBlock>& blocks);

// The fixed model text shown for a CVT image.
inline constexpr const char* CvtModelText = "YOVA    XRW-7720K";
// No candidate of the updater fits the drive.
inline constexpr const char* NoConformingYfsText = "No conforming YFS";

}  // namespace yfs
