// What the update run does beside its own steps: the family's pre-flight check before the first
// drive command, and after the flash the drive's revision read again and the run recorded in
// the update history.

#include <cstdio>

#include "app/main_form.h"
#include "config/update_history.h"
#include "drive/drive_identity.h"
#include "firmware/firmware_identity.h"
#include "firmware/revision_order.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "platform/dynamic_library.h"

namespace yfs {

namespace {

constexpr const char* InterruptedOutcome = "interrupted during the flash";

const char* HistoryOutcome(TMainForm::EUpdateOutcome outcome)
{
    using E = TMainForm::EUpdateOutcome;
    switch (outcome) {
    case E::Complete: return "complete";
    case E::FlashFailed: return "flash failed";
    case E::VerifyFailed: return "verification failed";
    default: return "not complete";
    }
}

}  // namespace

std::string TMainForm::FirmwareRevision() const
{
    const std::string revision =
        GetFirmwareVersion(Firmware.CurrentImage(), Firmware.CvtMode ? 0 : Firmware.CurrentFirmware.AtapiFlashType);
    return revision == MissingFirmwareIdentity ? std::string() : revision;
}

std::string TMainForm::FlashFamilyName() const
{
    if (Firmware.CvtMode) return "CVT";
    return std::string(AtapiFlashTypeName(Firmware.CurrentFirmware.AtapiFlashType));
}

std::optional<std::string> ReflashQuestion(const std::string& driveRevision, const std::string& firmwareRevision)
{
    switch (CompareRevisions(driveRevision, firmwareRevision)) {
    case ERevisionOrder::Same: return "The drive already reports " + driveRevision + ". Flash " + firmwareRevision + " again?";
    case ERevisionOrder::Newer:
        return "The drive reports " + driveRevision + ", newer than this firmware's " + firmwareRevision +
               ". Flash the older firmware?";
    default: return std::nullopt;
    }
}

std::optional<std::string> RevisionOrderUnknownText(const std::string& driveRevision,
                                                    const std::string& firmwareRevision)
{
    if (CompareRevisions(driveRevision, firmwareRevision) != ERevisionOrder::Unknown) return std::nullopt;
    return "Cannot tell whether this firmware's revision \"" + firmwareRevision + "\" is newer than the drive's \"" +
           driveRevision + "\"; it is flashed without asking.";
}

bool TMainForm::ConfirmReflash(SUpdateRun& run)
{
    run.RevisionNote = RevisionOrderUnknownText(RevisionBefore, FirmwareRevision());
    const std::optional<std::string> question = ReflashQuestion(RevisionBefore, FirmwareRevision());
    if (!question) return true;
    return Application.MessageBox(*question, "Check", ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2, false) ==
           ui::IDYES;
}

TFlashResult TMainForm::PreflightRefusal()
{
    SFlashContext context = FlashContext();
    if (Firmware.CvtMode) return CheckCvtFirmware(CvtBlockCount(Firmware.FirmwareDataLength));
    const TAtapiFlashCheck check = FindAtapiFlashCheck(Firmware.CurrentFirmware.AtapiFlashType);
    return check != nullptr ? check(context) : std::nullopt;
}

void TMainForm::RecordStoppedFlash(const std::string& failure)
{
    LastFailureText = failure;
    // No command goes to a drive whose flash was cut short: the model as the selector shows it.
    SUpdateRecord record;
    record.Time = UpdateRecordTime();
    record.UpdaterFile = platform::ExecutablePath();
    record.UpdaterVersion = UpdaterVersionLine;
    record.DriveModel = SelDevice.SelectedText().substr(0, 24);
    record.RevisionBefore = RevisionBefore;
    record.FirmwareRevision = FirmwareRevision();
    record.Family = FlashFamilyName();
    record.Outcome = InterruptedOutcome;
    if (auto refused = AppendUpdateRecord(UpdateHistoryPath(), record))
        std::fprintf(stderr, "yfs-updater: warning: the update history could not be written (%s)\n", refused->c_str());
}

void TMainForm::AfterFlash()
{
    const EDriveIndex drive = SelectedDrive();
    RevisionAfter = ReadDriveRevision(drive);
    // A drive that has just started its new firmware may first answer with a unit attention.
    if (RevisionAfter.empty()) RevisionAfter = ReadDriveRevision(drive);
    // The selector shows the drive as it now reports itself.
    const int item = SelDevice.ItemIndex();
    std::vector<std::string> lines = SelDevice.Items();
    const std::string line = DriveSelectorLine(drive, !UpdaterMode);
    if (item >= 0 && static_cast<std::size_t>(item) < lines.size() && lines[static_cast<std::size_t>(item)] != line) {
        lines[static_cast<std::size_t>(item)] = line;
        SelDevice.ClearItems();
        for (const std::string& each : lines) SelDevice.AddItem(each);
        SelDevice.SetItemIndex(item);
    }

    SUpdateRecord record;
    record.Time = UpdateRecordTime();
    record.UpdaterFile = platform::ExecutablePath();
    record.UpdaterVersion = UpdaterVersionLine;
    record.DriveModel = ReadDriveModelName(drive);
    record.RevisionBefore = RevisionBefore;
    record.FirmwareRevision = FirmwareRevision();
    record.Family = FlashFamilyName();
    record.Outcome = HistoryOutcome(LastUpdateOutcome);
    record.Verified = LastUpdateOutcome == EUpdateOutcome::Complete && Verify && !Firmware.CvtMode;
    record.RevisionAfter = RevisionAfter;
    const std::string path = UpdateHistoryPath();
    if (auto failure = AppendUpdateRecord(path, record)) {
        const std::string text = "the update history could not be written (" + *failure + ")";
        if (Warn)
            Warn(text);
        else
            std::fprintf(stderr, "yfs-updater: warning: %s\n", text.c_str());
    }
}

}  // namespace yfs
