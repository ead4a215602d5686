// SPDX-License-Identifier: MIT
// What the update run does beside its own steps: the family's pre-flight check before the first
// drive command, and after the flash the drive's revision read again and the run recorded in
// the update history.

#include <cstdio>
#include <filesystem>

#include "app/main_form.h"
#include "config/update_history.h"
#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"
#include "firmware/firmware_identity.h"
#include "firmware/revision_order.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "platform/dynamic_library.h"
#include "platform/file_names.h"

namespace yfs {

namespace {

// A file as the history names it: a path that means the same file wherever the history is read.
std::string HistoryPath(const std::string& file)
{
    if (file.empty()) return file;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(platform::PathFromUtf8(file), error);
    return error ? file : platform::Utf8FromPath(absolute);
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
    run.RevisionNote = RevisionOrderUnknownText(LastRun.RevisionBefore, FirmwareRevision());
    const std::optional<std::string> question = ReflashQuestion(LastRun.RevisionBefore, FirmwareRevision());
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

void TMainForm::RecordTheRun(const SUpdateEnd& end)
{
    LastRun.Outcome = end.Outcome;
    LastRun.FailureText = end.FailureText;
    if (end.Outcome == EUpdateOutcome::FlashFailed || end.Outcome == EUpdateOutcome::VerifyFailed)
        LastRun.FailedCommand = AtapiTransport().LastFailedCommand();
    LastRun.Verified = end.Outcome == EUpdateOutcome::Complete && Verify && !Firmware.CvtMode;
    if (!LastRun.WriteSent) return;
    ReadTheDriveAgain();
    if (end.Outcome == EUpdateOutcome::Complete) CheckTheRevisionAfter();
    WriteTheHistory(ReadDriveModelName(SelectedDrive()), LastRun.Outcome);
}

void TMainForm::ReadTheDriveAgain()
{
    const EDriveIndex drive = SelectedDrive();
    LastRun.RevisionAfter = ReadDriveRevision(drive);
    // A drive that has just started its new firmware may first answer with a unit attention.
    if (LastRun.RevisionAfter.empty()) LastRun.RevisionAfter = ReadDriveRevision(drive);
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
}

// Only a verification, or the drive reporting the firmware's revision after the flash, confirms
// that the drive holds the new firmware. A firmware that names no revision is confirmed by a
// revision that changed.
void TMainForm::CheckTheRevisionAfter()
{
    const std::string wanted = FirmwareRevision();
    const std::string& before = LastRun.RevisionBefore;
    const std::string& after = LastRun.RevisionAfter;
    const bool confirmed = wanted.empty() ? !after.empty() && after != before : after == wanted;
    const bool stillOld = !after.empty() && after == before;
    if (confirmed || (LastRun.Verified && !stillOld)) return;
    std::string text = after.empty() ? "the drive reports no revision after the flash"
                       : stillOld    ? "the drive still reports revision " + after + " after the flash"
                                     : "the drive reports revision " + after + " after the flash";
    if (!wanted.empty()) text += ", not " + wanted;
    if (LastRun.Verified) {
        LastRun.RevisionWarning = text + " (the flash was verified: restart the computer and look again)";
        return;
    }
    LastRun.RevisionWarning = text + ", and the flash was not verified";
    LastRun.Outcome = EUpdateOutcome::Unconfirmed;
    AddLogLine(LastRun.RevisionWarning);
}

void TMainForm::RecordInterruptedFlash(const std::string& failure)
{
    LastRun.Outcome = EUpdateOutcome::InterruptedDuringFlash;
    LastRun.FailureText = failure;
    WriteInterruptedFlashHistory();
}

void TMainForm::WriteInterruptedFlashHistory()
{
    // No command goes to a drive whose flash was cut short: the model as the selector shows it.
    const std::string line = SelDevice.SelectedText();
    WriteTheHistory(line.substr(0, 24), EUpdateOutcome::InterruptedDuringFlash);  // INQUIRY bytes 8-31
}

void TMainForm::WriteTheHistory(const std::string& driveModel, EUpdateOutcome outcome)
{
    // One line per run: the first to write it (the end of a flash cut short may come from the
    // system's thread while the run goes on) is the run's.
    if (historyWritten_.exchange(true)) return;
    SUpdateRecord record;
    record.Time = UpdateRecordTime();
    record.UpdaterFile = platform::ExecutablePath();
    record.UpdaterVersion = UpdaterVersionLine;
    record.DriveModel = driveModel;
    record.RevisionBefore = LastRun.RevisionBefore;
    record.FirmwareRevision = FirmwareRevision();
    record.Family = FlashFamilyName();
    record.Outcome = UpdateOutcomeName(outcome);
    record.Verified = LastRun.Verified;
    record.RevisionAfter = LastRun.RevisionAfter;
    record.RestoredBackup = HistoryPath(LastRun.RestoredBackup);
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
