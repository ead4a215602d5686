// SPDX-License-Identifier: MIT
// The Start button: one complete update of the selected drive. Lock the window, check what can
// be checked before the drive is touched, deal with the Windows 9x auto-insert notification,
// prepare the drive (tray closed, no disc inside), run the flash procedure of the firmware,
// verify when asked, then offer the auto-insert notification back and the restart.
//
// Every step either lets the run go on or says how it ended; the run then leaves through one
// place, which records the outcome, reads the drive again after a flash and unlocks the window.

#include "app/main_form.h"

#include <exception>
#include <utility>

#include "app/check_firmware.h"
#include "app/run_end_line.h"
#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/win9x_registry.h"
#include "firmware/error_messages.h"
#include "firmware/firmware_matching.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/flash_window.h"
#include "platform/clock.h"
#include "platform/os_version.h"
#include "platform/restart.h"

namespace yfs {

namespace {

constexpr std::uint32_t TrayMoveMs = 5000;

std::string AtapiFlashNotSupportedText()
{
    return std::string(DefaultErrorMessages[ErrAtapiFlashNotSupported]);
}

std::string FlashVerifyErrorText()
{
    return std::string(DefaultErrorMessages[ErrFlashVerify]);
}

// Runs `onEscape` when an exception leaves the scope.
template <class F>
class TOnEscape {
public:
    explicit TOnEscape(F onEscape) : onEscape_(std::move(onEscape)) {}
    ~TOnEscape()
    {
        if (std::uncaught_exceptions() > exceptions_) onEscape_();
    }
    TOnEscape(const TOnEscape&) = delete;
    TOnEscape& operator=(const TOnEscape&) = delete;

private:
    F onEscape_;
    int exceptions_ = std::uncaught_exceptions();
};

}  // namespace

void TMainForm::LockForUpdate()
{
    SetEnabled(false);
    ListBox1.ClearItems();
    ListBox1.Repaint();
    ProgressBar1.SetPosition(0);
    BitBtn1.SetEnabled(false);
    BitBtn2.SetEnabled(false);
    BitBtn4.SetEnabled(false);
}

void TMainForm::UnlockAfterUpdate()
{
    BitBtn1.SetEnabled(true);
    BitBtn2.SetEnabled(true);
    BitBtn4.SetEnabled(true);
    SetEnabled(true);
}

void TMainForm::RestartComputer()
{
    // The simulated drives of a demo say so through their provider: a demo never restarts the
    // machine it runs on.
    if (AtapiTransport().ProviderDeclinesRestart()) {
        LastRun.Restart = ERestartOutcome::Simulated;
        Application.MessageBox(DemoRestartText, "Check", ui::MB_OK | ui::MB_ICONINFORMATION, false);
        return;
    }
    if (platform::Restarter().RestartComputer()) {
        LastRun.Restart = ERestartOutcome::Requested;
        return;
    }
    // The user believes the machine restarts; it does not, and the new firmware may need it.
    LastRun.Restart = ERestartOutcome::Failed;
    Application.MessageBox(RestartFailedText, "Check", ui::MB_OK | ui::MB_ICONWARNING, false);
}

void TMainForm::SleepRepainting(std::uint32_t ms)
{
    InFlashContext(yfs::SleepRepainting, ms);
}

EDriveIndex TMainForm::SelectedDrive() const
{
    return MatchedDrives.at(static_cast<std::size_t>(SelDevice.ItemIndex()));
}

void TMainForm::BitBtn2Click()
{
    LastRun = SUpdateRunRecord{};
    LastRun.Outcome = EUpdateOutcome::Running;
    LastRun.RestoredBackup = RestoreFrom;
    historyWritten_ = false;
    AtapiTransport().ClearLastFailedCommand();

    LockForUpdate();
    SUpdateRun run;
    // A step that throws leaves the window usable; the record still says the run is running.
    const TOnEscape unlockOnEscape([&] {
        if (!run.UnlockedForQuestion) UnlockAfterUpdate();
    });
    const SUpdateEnd end = RunUpdateSteps(run);

    // The one way out.
    RecordTheRun(end);
    // Once its box is closed, the log says how a run that did not complete ended.
    if (LogRunEnd) {
        if (auto line = RunEndLogLine(LastRun)) AddLogLine(*line);
    }
    if (!run.UnlockedForQuestion) UnlockAfterUpdate();
    if (end.Outcome == EUpdateOutcome::Complete || end.Outcome == EUpdateOutcome::Unconfirmed)
        OfferAutoInsertAndRestart(run);
}

TMainForm::SUpdateEnd TMainForm::RunUpdateSteps(SUpdateRun& run)
{
    if (auto end = CheckBeforeTheDrive(run)) return *end;
    if (auto end = SettleAutoInsertNotification(run)) return *end;
    if (!Firmware.CvtMode) {
        if (auto end = PrepareTheDrive()) return *end;
    }
    if (run.RevisionNote && !Silent) AddLogLine(*run.RevisionNote);
    if (MayStartFlashing && !MayStartFlashing()) return {EUpdateOutcome::Cancelled, {}};
    if (auto end = FlashAndVerify()) return *end;
    if (!Silent) {
        Application.ProcessMessages();
        ListBox1.AddItem("All Complete!");
        ListBox1.SetItemIndex(-1);
        ListBox1.Repaint();
    }
    return {EUpdateOutcome::Complete, {}};
}

// What can be known before any drive command changes anything: a drive is selected, the
// firmware settled at start-up fits it, the firmware's family can carry it, and the user
// confirms.
std::optional<TMainForm::SUpdateEnd> TMainForm::CheckBeforeTheDrive(SUpdateRun& run)
{
    const int item = SelDevice.ItemIndex();
    if (MatchedDrives.empty() || item < 0 || static_cast<std::size_t>(item) >= MatchedDrives.size())
        return SUpdateEnd{EUpdateOutcome::NoDrive, {}};

    // With several firmware candidates the one chosen at start-up is for the first drive
    // offered; another drive picked in the selector must be of the same model and hardware ID.
    if (!ChosenFirmwareFits(*this, SelectedDrive())) {
        ShowError(NoConformingYfsText);
        return SUpdateEnd{EUpdateOutcome::NoDrive, NoConformingYfsText};
    }
    if (auto refused = PreflightRefusal()) {
        ShowError(*refused);
        return SUpdateEnd{EUpdateOutcome::Refused, *refused};
    }
    LastRun.RevisionBefore = ReadDriveRevision(SelectedDrive());
    // A front end with a confirmation of its own asks there; the window asks only before a
    // flash that would not make the drive newer.
    const bool confirmed = ConfirmUpdate ? ConfirmUpdate() : ConfirmReflash(run);
    if (!confirmed) return SUpdateEnd{EUpdateOutcome::Cancelled, {}};
    return std::nullopt;
}

// The 9x family flashes only with the drive's auto-insert notification off, and turning it off
// takes a restart: the run ends here either way.
std::optional<TMainForm::SUpdateEnd> TMainForm::SettleAutoInsertNotification(SUpdateRun& run)
{
    platform::SOsVersionInfo version;
    platform::GetVersionEx(version);
    run.Nt = version.dwPlatformId == platform::VER_PLATFORM_WIN32_NT;
    if (run.Nt) return std::nullopt;

    run.RegistryIdentity = ReadDriveModelName(SelectedDrive()) + ReadDriveRevision(SelectedDrive());
    if (ReadAutoInsertNotification(run.RegistryIdentity) != 1) return std::nullopt;

    UnlockAfterUpdate();
    run.UnlockedForQuestion = true;
    const int answer =
        Application.MessageBox(AutoInsertRebootQuestion, "Check", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false);
    if (answer != ui::IDOK) return SUpdateEnd{EUpdateOutcome::Cancelled, {}};
    (void)WriteAutoInsertNotification(run.RegistryIdentity, 0);
    RestartComputer();
    return SUpdateEnd{EUpdateOutcome::RestartForAutoInsert, {}};
}

void TMainForm::CloseTrayAndWait()
{
    WaitDriveReady(SelectedDrive());
    CloseTray(SelectedDrive());
    SleepRepainting(TrayMoveMs);
    WaitDriveReady(SelectedDrive());
}

// The tray closed and no disc inside; a user who will not take the disc out ends the run with
// the tray open.
std::optional<TMainForm::SUpdateEnd> TMainForm::PrepareTheDrive()
{
    WaitDriveReady(SelectedDrive());
    if (IsTrayOpen(SelectedDrive())) {
        Application.ProcessMessages();
        ListBox1.ClearItems();
        AddLogLine("Closing the tray!");
        AddLogLine("Please wait for the drive being ready!");
        CloseTrayAndWait();
    }
    WaitDriveReady(SelectedDrive());
    while (IsMediaPresent(SelectedDrive())) {
        Application.ProcessMessages();
        AddLogLine("Opening the tray!");
        WaitDriveReady(SelectedDrive());
        OpenTray(SelectedDrive());
        SleepRepainting(TrayMoveMs);
        const int answer =
            Application.MessageBox(RemoveDiscQuestion, "Check", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false);
        if (answer != ui::IDOK) {
            Application.ProcessMessages();
            ListBox1.ClearItems();
            ListBox1.Repaint();
            return SUpdateEnd{EUpdateOutcome::Cancelled, {}};
        }
        Application.ProcessMessages();
        AddLogLine("Please wait for the drive being ready!");
        CloseTrayAndWait();
    }
    Application.ProcessMessages();
    ListBox1.ClearItems();
    ListBox1.Repaint();
    return std::nullopt;
}

// The flash and its verification, with DriveWritingChanged told true before and false after,
// however they end (a front end may stop the flash with an exception).
std::optional<TMainForm::SUpdateEnd> TMainForm::FlashAndVerify()
{
    struct SWritingSpan {
        const std::function<void(bool)>& Changed;
        explicit SWritingSpan(const std::function<void(bool)>& changed) : Changed(changed)
        {
            if (Changed) Changed(true);
        }
        ~SWritingSpan()
        {
            if (Changed) Changed(false);
        }
        SWritingSpan(const SWritingSpan&) = delete;
        SWritingSpan& operator=(const SWritingSpan&) = delete;
    } span(DriveWritingChanged);
    if (auto end = FlashTheFirmware()) return end;
    return VerifyTheFlash();
}

// The flash procedure of the firmware: the CVT image's own, or the one the ATAPI flash type
// names. A failure text is shown here.
std::optional<TMainForm::SUpdateEnd> TMainForm::FlashTheFirmware()
{
    SelectErrorMessages(Silent);
    SLoadedFirmware& f = Firmware;
    TFlashResult failure;
    if (f.CvtMode) {
        const int blockCount = CvtBlockCount(f.FirmwareDataLength);
        Application.ProcessMessages();
        AddLogLine("Please wait for at least one minute!");
        LastRun.WriteSent = true;
        failure = FlashCvtImage(SelectedDrive(), f.CurrentImage(), blockCount, f.CurrentFirmware.HeaderCheckSum,
                                f.CurrentFirmware.SecondCheckWord);
        Application.ProcessMessages();
        ProgressBar1.SetPosition(ProgressBar1.Max);
    } else {
        // A type without a procedure (0, or one this updater does not know) flashes nothing.
        const TAtapiFlashProcedure procedure = FindAtapiFlashProcedure(f.CurrentFirmware.AtapiFlashType);
        if (procedure == nullptr) {
            ShowError(AtapiFlashNotSupportedText());
            return SUpdateEnd{EUpdateOutcome::NotSupported, AtapiFlashNotSupportedText()};
        }
        if (!Silent) AddLogLine("Updating");
        SFlashContext context = FlashContext();
        LastRun.WriteSent = true;
        failure = procedure(context, SelectedDrive());
    }
    if (failure) {
        ShowError(*failure);
        return SUpdateEnd{EUpdateOutcome::FlashFailed, *failure};
    }
    if (!Silent) {
        Application.ProcessMessages();
        AddLogLine("Flashing finished !");
    }
    return std::nullopt;
}

// The read-back or the drive's checksum, when asked for; a CVT image is not verified. The
// verification shows its own failure.
std::optional<TMainForm::SUpdateEnd> TMainForm::VerifyTheFlash()
{
    if (Firmware.CvtMode || !Verify) return std::nullopt;
    ProgressBar1.SetPosition(0);
    if (VerifyFlash(SelectedDrive(), ImageCheckSum)) return std::nullopt;
    return SUpdateEnd{EUpdateOutcome::VerifyFailed, FlashVerifyErrorText()};
}

// After a complete run, with the window unlocked: the 9x family's auto-insert notification
// back on, then the restart the new firmware needs.
void TMainForm::OfferAutoInsertAndRestart(const SUpdateRun& run)
{
    if (!run.Nt) {
        Application.ProcessMessages();
        if (Application.MessageBox(ActivateAutoInsertQuestion, "Check", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false) ==
            ui::IDOK)
            (void)WriteAutoInsertNotification(run.RegistryIdentity, 1);
    }
    Application.ProcessMessages();
    if (Application.MessageBox(RestartQuestion, "Check", ui::MB_YESNO | ui::MB_ICONWARNING, false) == ui::IDYES)
        RestartComputer();
}

}  // namespace yfs
