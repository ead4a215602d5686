// The Start button: one complete update of the selected drive. Lock the window, deal with the
// Windows 9x auto-insert notification, prepare the drive (tray closed, no disc inside), run the
// flash procedure of the firmware, verify when asked, then offer the auto-insert notification
// back and the restart.

#include "app/main_form.h"

#include "app/check_firmware.h"


#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/win9x_registry.h"
#include "firmware/error_messages.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "flash/flash_window.h"
#include "platform/clock.h"
#include "platform/os_version.h"
#include "platform/restart.h"

namespace yfs {

namespace {

constexpr std::uint32_t TrayMoveMs = 5000;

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
        LastRestartOutcome = ERestartOutcome::Simulated;
        Application.MessageBox(DemoRestartText, "Check", ui::MB_OK | ui::MB_ICONINFORMATION, false);
        return;
    }
    if (platform::Restarter().RestartComputer()) {
        LastRestartOutcome = ERestartOutcome::Requested;
        return;
    }
    // The user believes the machine restarts; it does not, and the new firmware may need it.
    LastRestartOutcome = ERestartOutcome::Failed;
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
    LastUpdateOutcome = EUpdateOutcome::Running;
    LastFailureText.clear();
    LastRestartOutcome = ERestartOutcome::None;
    // 1, 2.
    LockForUpdate();
    const int item = SelDevice.ItemIndex();
    if (MatchedDrives.empty() || item < 0 || static_cast<std::size_t>(item) >= MatchedDrives.size()) {
        UnlockAfterUpdate();
        LastUpdateOutcome = EUpdateOutcome::NoDrive;
        return;
    }

    // With several firmware candidates the one chosen at start-up is for the first drive
    // offered; another drive picked in the selector must be of the same model and hardware ID.
    if (!ChosenFirmwareFits(*this, SelectedDrive())) {
        ShowError("No conforming YFS");
        UnlockAfterUpdate();
        LastUpdateOutcome = EUpdateOutcome::NoDrive;
        LastFailureText = "No conforming YFS";
        return;
    }

    // 3. The 9x family: the auto-insert notification must be off, which takes a restart.
    platform::SOsVersionInfo version;
    platform::GetVersionEx(version);
    const bool nt = version.dwPlatformId == platform::VER_PLATFORM_WIN32_NT;
    std::string identity;
    if (!nt) {
        identity = ReadDriveModelName(SelectedDrive()) + ReadDriveRevision(SelectedDrive());
        if (ReadAutoInsertNotification(identity) == 1) {
            UnlockAfterUpdate();
            const int answer = Application.MessageBox(AutoInsertRebootQuestion, "Check",
                                                      ui::MB_OKCANCEL | ui::MB_ICONWARNING, false);
            if (answer != ui::IDOK) {
                LastUpdateOutcome = EUpdateOutcome::Cancelled;
                return;
            }
            (void)WriteAutoInsertNotification(identity, 0);
            LastUpdateOutcome = EUpdateOutcome::RestartForAutoInsert;
            RestartComputer();
            return;
        }
    }

    SLoadedFirmware& f = Firmware;
    // 4. Tray closed and no disc inside.
    if (!f.CvtMode) {
        WaitDriveReady(SelectedDrive());
        if (IsTrayOpen(SelectedDrive())) {
            Application.ProcessMessages();
            ListBox1.ClearItems();
            AddLogLine("Closing the tray!");
            AddLogLine("Please wait for the drive being ready!");
            WaitDriveReady(SelectedDrive());
            CloseTray(SelectedDrive());
            SleepRepainting(TrayMoveMs);
            WaitDriveReady(SelectedDrive());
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
                UnlockAfterUpdate();
                LastUpdateOutcome = EUpdateOutcome::Cancelled;
                return;
            }
            Application.ProcessMessages();
            AddLogLine("Please wait for the drive being ready!");
            WaitDriveReady(SelectedDrive());
            CloseTray(SelectedDrive());
            SleepRepainting(TrayMoveMs);
            WaitDriveReady(SelectedDrive());
        }
        Application.ProcessMessages();
        ListBox1.ClearItems();
        ListBox1.Repaint();
    }

    if (MayStartFlashing && !MayStartFlashing()) {
        UnlockAfterUpdate();
        LastUpdateOutcome = EUpdateOutcome::Cancelled;
        return;
    }

    // 5.
    SelectErrorMessages(Silent);

    // 6. Flash.
    TFlashResult failure;
    if (f.CvtMode) {
        const int blockCount = CvtBlockCount(f.FirmwareDataLength);
        Application.ProcessMessages();
        AddLogLine("Please wait for at least one minute!");
        failure = FlashCvtImage(SelectedDrive(), f.CurrentImage(), blockCount, f.CurrentFirmware.HeaderCheckSum,
                                f.CurrentFirmware.SecondCheckWord);
        Application.ProcessMessages();
        ProgressBar1.SetPosition(ProgressBar1.Max);
    } else {
        // A type without a procedure (0, or one this updater does not know) flashes nothing.
        const TAtapiFlashProcedure procedure = FindAtapiFlashProcedure(f.CurrentFirmware.AtapiFlashType);
        if (procedure == nullptr) {
            Application.ShowMessage("Atapi Flash not support!");
            UnlockAfterUpdate();
            LastUpdateOutcome = EUpdateOutcome::NotSupported;
            LastFailureText = "Atapi Flash not support!";
            return;
        }
        if (!Silent) AddLogLine("Updating");
        SFlashContext context = FlashContext();
        failure = procedure(context, SelectedDrive());
    }

    // 7.
    if (failure) {
        Application.ShowMessage(*failure);
        UnlockAfterUpdate();
        LastUpdateOutcome = EUpdateOutcome::FlashFailed;
        LastFailureText = *failure;
        return;
    }
    // 8.
    if (!Silent) {
        Application.ProcessMessages();
        AddLogLine("Flashing finished !");
    }
    // 9.
    if (!f.CvtMode && Verify) {
        ProgressBar1.SetPosition(0);
        if (!VerifyFlash(SelectedDrive(), ImageCheckSum)) {
            UnlockAfterUpdate();
            LastUpdateOutcome = EUpdateOutcome::VerifyFailed;
            LastFailureText = "Flash Verify Error!";
            return;
        }
    }
    // 10.
    if (!Silent) {
        Application.ProcessMessages();
        ListBox1.AddItem("All Complete!");
        ListBox1.SetItemIndex(-1);
        ListBox1.Repaint();
    }
    // 11.
    UnlockAfterUpdate();
    LastUpdateOutcome = EUpdateOutcome::Complete;
    // 12.
    if (!nt) {
        Application.ProcessMessages();
        if (Application.MessageBox(ActivateAutoInsertQuestion, "Check", ui::MB_OKCANCEL | ui::MB_ICONWARNING, false) ==
            ui::IDOK)
            (void)WriteAutoInsertNotification(identity, 1);
    }
    // 13.
    Application.ProcessMessages();
    if (Application.MessageBox(RestartQuestion, "Check", ui::MB_YESNO | ui::MB_ICONWARNING, false) == ui::IDYES)
        RestartComputer();
}

}  // namespace yfs
