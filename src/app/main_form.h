// SPDX-License-Identifier: MIT
#pragma once
// The updater's main window: its controls, the option flags the settings give it, and the
// application state the other subsystems share with it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/update_run_record.h"
#include "config/parameters.h"
#include "config/payload_layout.h"
#include "drive/command_record.h"
#include "drive/drive_index.h"
#include "drive/drive_wait.h"
#include "firmware/firmware_matching.h"
#include "firmware/loaded_firmware.h"
#include "flash/flash_context.h"
#include "platform/single_instance.h"
#include "ui/application.h"
#include "ui/controls.h"

namespace yfs {

// The content of a payload buffer, as long as its capacity.
using TPayloadSource = std::function<std::span<const std::uint8_t>(EPayloadBuffer)>;

class TMainForm : public ui::TForm {
public:
    // `loadParameters` gives the settings record and `payload` the payload buffers (the process's
    // own in the updater; no buffer is filled when none is given).
    TMainForm(ui::IApplication& application, std::function<SParameter()> loadParameters,
              TPayloadSource payload = {});

    // Event handlers.
    void FormCreate();
    void FormClose();
    void BitBtn1Click();
    void BitBtn4Click();
    void Silent1Click();
    void OverwriteReservedBlocks1Click();
    void KeepUnusedBlocks1Click();
    void RepeatIDEFlashTimes1Click();
    void Drive1Click();
    void OutputDefaultParameterFile1Click();
    void IDEFlash1Click();
    void EraseFlashROM1Click();
    void SelDeviceChange();
    void check_verifyClick();

    // The Start button: one complete update of the selected drive.
    void BitBtn2Click();

    // Second half of start-up: firmware from the payload buffers or the drive list.
    bool StartupFirmwareAndDrives();

    // Drive control.
    bool CloseTray(EDriveIndex drive);
    bool OpenTray(EDriveIndex drive);
    bool IsTrayOpen(EDriveIndex drive);
    bool IsMediaPresent(EDriveIndex drive);
    void WaitDriveReady(EDriveIndex drive);
    // The drive wait's view of this window: the status bar, and repainting without user input.
    SDriveWaitContext DriveWaitContext();
    bool WriteCvtBlock(EDriveIndex drive, const std::uint8_t* block, std::uint16_t word1, std::uint16_t word2,
                       std::uint32_t n, std::uint32_t c);

    // The flash engine, reporting into this window.
    TFlashResult AtapiFlashAli(EDriveIndex drive);
    TFlashResult AtapiFlashMtk(EDriveIndex drive);
    TFlashResult AtapiFlashMtk3(EDriveIndex drive);
    TFlashResult AtapiFlashMtk5(EDriveIndex drive);
    TFlashResult AtapiFlashMtk6(EDriveIndex drive);
    TFlashResult FlashCvtImage(EDriveIndex drive, std::span<const std::uint8_t> image, int blockCount,
                               std::uint16_t word1, std::uint16_t word2);
    bool VerifyFlash(EDriveIndex drive, std::uint16_t expected);
    bool ReadRomData(EDriveIndex drive, std::uint8_t* destination);
    void AddLogLine(const std::string& text);
    void PumpWindowMessages();
    // The flash engine's view of this window.
    SFlashContext FlashContext();

    ui::IApplication& Application;

    // Controls, in the window's order.
    ui::TGroupBox GroupBox1;
    ui::TComboBox SelDevice;
    ui::TPanel Panel2;
    ui::TGroupBox GroupBox2;
    ui::TEdit Edit1;
    ui::TBitBtn BitBtn1;
    ui::TCheckBox check_verify;
    ui::TLabel Label1;
    ui::TEdit Edit2;
    ui::TPanel Panel1;
    ui::TBitBtn BitBtn2;
    ui::TBitBtn BitBtn4;
    ui::TListBox ListBox1;
    ui::TStatusBar StatusBar1;
    ui::TProgressBar ProgressBar1;

    // The menu commands, directly on the menu bar in this order.
    ui::TMenuItem& Silent1;
    ui::TMenuItem& CheckYFSFile1;
    ui::TMenuItem& CheckYFSBuffer1;
    ui::TMenuItem& Help1;
    ui::TMenuItem& VersionInformation1;
    ui::TMenuItem& EraseFlashROM1;
    ui::TMenuItem& IDEFlash1;
    ui::TMenuItem& Drive1;
    ui::TMenuItem& OverwriteReservedBlocks1;
    ui::TMenuItem& KeepUnusedBlocks1;
    ui::TMenuItem& RepeatIDEFlashTimes1;
    ui::TMenuItem& OutputDefaultParameterFile1;
    ui::TMenuItem& OutputParameterBuffer1;
    ui::TMenuItem& OutputYFSBuffer1;
    ui::TMenuItem& GetFixDataCheckSum1;
    ui::TMenuItem& GetTestParameterFile1;
    ui::TMenuItem& IgnoreAskingQuestions1;
    ui::TMenuItem& Disable98MEAutoDetectDrive1;

    ui::TFileDialog OpenDialog1;
    ui::TFileDialog SaveDialog1;

    // Option flags, from the settings and changed by the menu commands.
    bool CheckSum = false;
    bool HardwareID = false;
    bool ModelName = false;
    bool AvailableModel = false;
    bool Silent = false;
    std::int32_t RepeatIdeFlashTimes = 1;
    bool EraseReservedBlocks = false;
    bool EraseUnusedBlocks = true;
    bool Verify = false;
    bool UpdaterMode = false;
    std::vector<EDriveIndex> MatchedDrives;

    // Application state for the life of the window.
    SLoadedFirmware Firmware;
    std::unique_ptr<std::array<char, TextBufferSize>> TextBuffer;
    TLines AvailableModels;
    std::uint16_t ImageCheckSum = 0;

    // The checking flags and the list of available models, for the firmware checks.
    SFirmwareChecks FirmwareChecks() const;

    // A message box titled "Error" with an OK button and the error icon, owned by the
    // application: the checks' failures and the update run's.
    void ShowError(const std::string& text);

    // What the last search for a drive to flash found, at start-up or when a file was loaded:
    // no drive at all, drives of which none fits the firmware, or a drive the user may not open.
    enum class EDriveSearch { NotDone, Found, NoDrive, NoneFits, NoAccess };
    EDriveSearch LastDriveSearch = EDriveSearch::NotDone;

    // How the last update run ended, for front ends that report it (the window shows it all).
    using EUpdateOutcome = yfs::EUpdateOutcome;
    using ERestartOutcome = yfs::ERestartOutcome;
    SUpdateRunRecord LastRun;
    // Asked once per run, after the drive is prepared and before the first command that writes:
    // a front end that was told to stop (the console's Ctrl-C) answers false and the run ends as
    // cancelled. The window sets none.
    std::function<bool()> MayStartFlashing;
    // Told true just before the first command that writes to the drive, and false once the flash
    // and its verification are over, however they ended: meanwhile the system must not end the
    // program (the window refuses the end of the session, the console its close button).
    std::function<void(bool)> DriveWritingChanged;
    // Asked once per run before the first command that changes anything (the tray or a write),
    // once the firmware has passed its family's pre-flight check: false ends the run as
    // cancelled. The window sets none.
    std::function<bool()> ConfirmUpdate;
    // Asked once the window holds its locks, before the first drive command: false ends the
    // start-up there, without a window (the front end has said why). The window sets none.
    std::function<bool()> StartingWithDrives;
    // Told as each stage of the flash begins (writing, waiting, reading back, comparing).
    std::function<void(EFlashPhase)> FlashPhaseChanged;
    // Told as the stage comes to each bank: its place (from 0) among the stage's banks.
    std::function<void(std::uint32_t place, std::uint32_t count)> FlashBankChanged;
    // Why the last file load failed for its file, in plain words ("the file does not exist", "it
    // is cut short at byte N of M", ...); empty when it loaded, or failed for another reason.
    std::string LastLoadProblem;
    // Whether a run that did not reach "All Complete!" ends the log with how it ended and what to
    // do in the window. A front end that reports the run in its own words (the console) says no.
    bool LogRunEnd = true;
    // A warning beside the window's own texts (a history that cannot be written); none: standard
    // error.
    std::function<void(const std::string&)> Warn;
    // The updater's version line, for the update history.
    std::string UpdaterVersionLine;

    // A restore: the backup whose bytes a front end put in place of the firmware's image, as the
    // user named it; the run records it. Empty for an update.
    std::string RestoreFrom;
    // Whether the run under way has sent a write to the drive: the flash has begun.
    bool Flashing() const { return LastRun.Outcome == EUpdateOutcome::Running && LastRun.WriteSent; }
    // The firmware's own revision and its flash family's display name ("CVT" for a CVT image).
    std::string FirmwareRevision() const;
    // A flash a front end stops before its end (the console's second Ctrl-C): recorded as
    // interrupted, in the history too, without another command to the drive.
    void RecordInterruptedFlash(const std::string& failure);
    // The history line of a flash cut short, without touching the run's record: for the system's
    // thread when the system ends the program during the flash.
    void WriteInterruptedFlashHistory();
    std::string FlashFamilyName() const;

private:
    // Runs an engine function with this window's flash context.
    template <class F, class... A>
    auto InFlashContext(F function, A&&... arguments)
    {
        SFlashContext context = FlashContext();
        return function(context, std::forward<A>(arguments)...);
    }
    // The refusal of the firmware's family before any drive command; none when it can be flashed.
    TFlashResult PreflightRefusal();
    void LockForUpdate();
    void UnlockAfterUpdate();

    // The update run's steps. A step that ends the run says how; none lets the run go on.
    struct SUpdateEnd {
        EUpdateOutcome Outcome;
        std::string FailureText;
    };
    struct SUpdateRun {
        bool Nt = true;
        // The drive's 9x registry identity: its model text followed by its revision.
        std::string RegistryIdentity;
        // The 9x restart question is asked with the window already unlocked.
        bool UnlockedForQuestion = false;
        // What the log says once the drive is prepared: the revisions could not be ordered.
        std::optional<std::string> RevisionNote;
    };
    SUpdateEnd RunUpdateSteps(SUpdateRun& run);
    // The one way out of the run: its record filled, and after a write the drive read again,
    // the revision it reports checked against the firmware, and the run added to the history.
    void RecordTheRun(const SUpdateEnd& end);
    void ReadTheDriveAgain();
    void CheckTheRevisionAfter();
    void WriteTheHistory(const std::string& driveModel, EUpdateOutcome outcome);
    std::optional<SUpdateEnd> CheckBeforeTheDrive(SUpdateRun& run);
    // The window's question before a flash that would not make the drive newer (the same
    // revision again, or an older one); true to go on, and when there is nothing to ask.
    bool ConfirmReflash(SUpdateRun& run);
    std::optional<SUpdateEnd> SettleAutoInsertNotification(SUpdateRun& run);
    std::optional<SUpdateEnd> PrepareTheDrive();
    void CloseTrayAndWait();
    // The flash and its verification, told to DriveWritingChanged.
    std::optional<SUpdateEnd> FlashAndVerify();
    std::optional<SUpdateEnd> FlashTheFirmware();
    std::optional<SUpdateEnd> VerifyTheFlash();
    void OfferAutoInsertAndRestart(const SUpdateRun& run);
    void RestartComputer();
    // Sleeps on the clock while the window repaints.
    void SleepRepainting(std::uint32_t ms);
    EDriveIndex SelectedDrive() const;
    bool StartupFromPayload();
    bool LoadPayloadCvt(std::span<const std::uint8_t> cvt);
    bool LoadPayloadCandidates();
    bool CheckLoadedFirmware();
    // A file the Load button cannot load: its box, and the plain cause in the log when known.
    void RefuseFile(const std::string& box, const std::string& cause);
    void ShowProviderRefusal();
    void ApplySettings(const SParameter& settings);
    void SetCaptionFromSettings(const SMainParameter& main);
    void AddNoticeLines();

    std::function<SParameter()> loadParameters_;
    TPayloadSource payload_;
    platform::TSingleInstanceLock instanceLock_;
    platform::TSingleInstanceLock driveLock_;
    // Whether this run's line is in the update history.
    std::atomic<bool> historyWritten_{false};
};

// The questions of the update run, each a warning box titled "Check" without an owner window.
inline constexpr const char* AutoInsertRebootQuestion =
    "Because of the distinction of Windows 95/98/ME operating system, it is necessary to reboot before updating. "
    "After rebooting, execute again to complete the updating process.\nAre you sure to continue?";
inline constexpr const char* RemoveDiscQuestion = "Please remove your disc from the tray and click OK to continue !";
inline constexpr const char* ActivateAutoInsertQuestion = "Would you like to activate the auto-insert notification ?";
inline constexpr const char* RestartQuestion = "After flashing, the system must be restarted.\nClick Yes to reboot your system.";
// The question before flashing a drive with the firmware's own revision or a newer one; none
// when the firmware is newer, or when which is newer cannot be told.
std::optional<std::string> ReflashQuestion(const std::string& driveRevision, const std::string& firmwareRevision);
// What the log says when which is newer cannot be told; none when it can.
std::optional<std::string> RevisionOrderUnknownText(const std::string& driveRevision,
                                                    const std::string& firmwareRevision);

// The start-up failures that mean there is no drive to flash, not a firmware at fault.
inline constexpr const char* NoDriveFoundText = "No Drive found !";
inline constexpr const char* DriveAndFirmwareMismatchText = "The drive and firmware file don't match!!";
// What the log adds when no drive was found at all (the drives are looked for once, at start).
inline constexpr const char* NoCdDriveText =
    "No CD or DVD drive was found. Connect the drive and switch it on, then start this updater again.";
// What a demo with simulated drives shows instead of restarting.
inline constexpr const char* DemoRestartText =
    "This demo does not restart the computer: the drive it flashed is simulated.";
inline constexpr const char* RestartFailedText =
    "The computer was not restarted: the system refused the restart. Please restart the computer yourself.";

// The height of the file panel, which Updater mode leaves out.
inline constexpr int FilePanelHeight = 113;
inline constexpr int FormClientWidth = 386;
inline constexpr int FormClientHeight = 554;

}  // namespace yfs
