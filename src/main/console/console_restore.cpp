// SPDX-License-Identifier: MIT
#include "main/console/console_restore.h"

#include <utility>

#include "app/main_form.h"
#include "config/settings_view.h"
#include "drive/drive_identity.h"
#include "firmware/backup_identity.h"
#include "firmware/firmware_identity.h"
#include "flash/flash_backup.h"

namespace yfs::console {

// Takes a backup from its file into the form's firmware, and words the lines that tell the user
// about it. The constructor reads the files, and a caller looks at Refusal() before going on.
// PutInPlace then checks the backup against the drive and swaps the image in, leaving its byte
// counts in image_. PlanLines reads those counts, so it belongs after a PutInPlace that returned
// none. The backup is read through file_, not the moved-from argument, which relies on file_ being
// declared before backup_.
TConsoleRestore::TConsoleRestore(std::string file)
    : file_(std::move(file)), backup_(ReadBackupFiles(file_, MostFlashBytes))
{
}

std::optional<std::string> TConsoleRestore::PutInPlace(TMainForm& form, EDriveIndex drive)
{
    // A reference into the form, not a copy: MakeRestoreImage must read it before the form's
    // firmware is replaced below.
    const SLoadedFirmware& firmware = form.Firmware;
    // A family without a read command is refused before the drive is asked anything.
    if (auto refused = BackupRefusal(firmware.CvtMode, firmware.CurrentFirmware.AtapiFlashType)) return refused;

    const std::string model = ReadDriveModelName(drive);
    // The hardware ID is read only when the form compares it; otherwise the text stays empty and
    // CompareHardwareId is false.
    const std::string hardwareId = form.HardwareID ? ReadDriveHardwareId(drive) : std::string();
    SDriveTexts texts;
    // Both callbacks return texts already read and hold references to locals, so they must not
    // outlive this call.
    texts.ModelName = [&model] { return model; };
    texts.HardwareId = [&hardwareId] { return hardwareId; };
    SBackupCheck check;
    check.CompareHardwareId = form.HardwareID;
    check.FlashType = form.FlashFamilyName();
    if (auto refused = BackupIdentityRefusal(backup_.Bytes, backup_.Description, texts, check)) return refused;

    image_ = MakeRestoreImage(firmware, backup_.Bytes);
    // Every refusal returns before the form is changed, so a refused restore leaves its firmware
    // as it was.
    if (!image_.Refusal.empty()) return image_.Refusal;
    // Moved, not copied: the plan needs only the counts, and the image can be as large as the flash.
    form.Firmware = std::move(image_.Firmware);
    // The checksum has to change together with the image, or the form would pair the backup's
    // bytes with the old firmware's sum.
    form.ImageCheckSum = image_.ImageCheckSum;
    form.RestoreFrom = file_;
    return std::nullopt;
}

std::vector<std::string> TConsoleRestore::PlanLines(EDriveIndex drive, const std::string& model,
                                                    const std::string& before, const std::string& after,
                                                    const std::string& family, const std::string& verification) const
{
    // Only the backup's path is escaped here; the drive's texts arrive escaped, and escaping them
    // again could alter them.
    std::vector<std::string> plan = {
        "plan: restore drive " + std::to_string(drive) + " (" + model + ") from " + before + " to " + after +
            " (backup " + EscapeTerminalLine(file_) + ")",
        "plan: flash type: " + family,
        "plan: verification: " + verification,
    };
    if (image_.NotWrittenBack == 0) {
        plan.push_back("plan: every byte of the backup is written back");
    } else {
        // The second count is the part of the first that holds data: with 4096 bytes not written
        // back and 16 of them not zero, the other 4080 are zeros.
        plan.push_back("plan: " + ByteCountText(image_.NotWrittenBack) + " of the backup are not written back: the " + family +
                       " write commands do not carry them (" + std::to_string(image_.NotWrittenBackNonZero) +
                       " of them not zero)");
    }
    // Without reserved bytes the plan has no line about them.
    if (image_.ReservedBytes > 0)
        plan.push_back("plan: the reserved blocks (" + ByteCountText(image_.ReservedBytes) +
                       ") keep what the drive holds there, as in an update");
    return plan;
}

std::string TConsoleRestore::Question(EDriveIndex drive, const std::string& model, const std::string& before,
                                      const std::string& after) const
{
    return "Restore drive " + std::to_string(drive) + " (" + model + ") from " + before + " to " + after +
           " (backup " + EscapeTerminalLine(file_) + ")?";
}

std::string TConsoleRestore::BackupLine() const
{
    std::string line = "restore: backup " + EscapeTerminalLine(file_) + ", " + ByteCountText(backup_.Bytes.size());
    // The description is optional: a backup without one is still accepted at this point, and the
    // line says that it has none.
    if (backup_.Description)
        line += ", read from " + EscapeTerminalLine(backup_.Description->Model) + " " +
                EscapeTerminalLine(backup_.Description->Revision) + " at " + EscapeTerminalLine(backup_.Description->Time) +
                " (its description " + EscapeTerminalLine(BackupDescriptionPath(file_)) + " matches its bytes)";
    else
        line += " (no description beside it)";
    return line;
}

}  // namespace yfs::console
