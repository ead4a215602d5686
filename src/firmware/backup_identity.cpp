// SPDX-License-Identifier: MIT
#include "firmware/backup_identity.h"

#include "config/settings_view.h"
#include "firmware/firmware_identity.h"

namespace yfs {

namespace {

// Explains in words why a flash backup may not go into a drive, or returns nothing when it may.
// The backup's own bytes are judged first, through the same matching a firmware file gets, and
// only then the optional description, so a fitting description cannot rescue firmware that does
// not fit. One flag decides for both halves whether hardware IDs are compared and whether they
// appear in the text.
std::string Quoted(const std::string& text)
{
    return "\"" + EscapeSettingText(text) + "\"";
}

std::string Identity(const std::string& model, const std::string& hardwareId, bool withHardwareId)
{
    return Quoted(model) + (withHardwareId ? " with hardware ID " + Quoted(hardwareId) : "");
}

}  // namespace

std::optional<std::string> BackupIdentityRefusal(std::span<const std::uint8_t> backup,
                                                 const std::optional<SBackupDescription>& description,
                                                 const SDriveTexts& drive, const SBackupCheck& check)
{
    const bool hardwareId = check.CompareHardwareId;
    const std::string driveIdentity = Identity(drive.ModelName(), hardwareId ? drive.HardwareId() : "", hardwareId);

    // The firmware in the backup, as the matching sees a firmware file.
    SLoadedFirmware firmware;
    firmware.FirmwareData.assign(backup.begin(), backup.end());
    firmware.FirmwareDataLength = static_cast<std::uint32_t>(backup.size());
    SFirmwareChecks checks;
    checks.ModelName = true;
    checks.HardwareID = hardwareId;
    const std::string model = GetFirmwareModelName(backup);
    // Tested before the matching, whose refusal would otherwise quote the missing-identity text as
    // if it were a model.
    if (model == MissingFirmwareIdentity)
        return "the backup holds no firmware identity (no INQUIRY data): it is not a firmware of the drive " +
               driveIdentity;
    if (!DriveFitsFirmware(firmware, false, checks, drive))
        return "the backup holds firmware for " + Identity(model, GetFirmwareHardwareId(backup), hardwareId) +
               ", not for the drive " + driveIdentity;

    if (!description) return std::nullopt;
    const SBackupDescription& d = *description;
    if (d.Model != drive.ModelName() || (hardwareId && d.HardwareId != drive.HardwareId()))
        return "the backup's description says it was read from " + Identity(d.Model, d.HardwareId, hardwareId) +
               ", not from the drive " + driveIdentity;
    // A description without a flash type passes; one that has it must equal the updater's display
    // name exactly, including case.
    if (d.FlashType && *d.FlashType != check.FlashType)
        return "the backup's description says it was read from a drive of " + Quoted(*d.FlashType) +
               ", and this updater flashes " + Quoted(check.FlashType);
    return std::nullopt;
}

}  // namespace yfs
