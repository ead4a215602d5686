// SPDX-License-Identifier: MIT
#include "main/console/console_run.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <optional>

#include "app/check_firmware.h"
#include "config/backup_description.h"
#include "config/file_utils.h"
#include "config/parameters.h"
#include "config/settings_view.h"
#include "drive/command_record.h"
#include "drive/command_trace.h"
#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "firmware/revision_order.h"
#include "flash/flash_backup.h"
#include "flash/verify.h"
#include "main/console/console_end.h"
#include "main/console/console_interrupt.h"
#include "main/console/console_options.h"
#include "main/console/console_prompt.h"
#include "main/console/console_restore.h"
#include "main/console/console_summary.h"
#include "main/console/console_view.h"
#include "platform/file_names.h"
#include "platform/terminal.h"
#include "ui/scripted_application.h"

namespace yfs::console {

namespace {

constexpr const char* Name = "yfs-updater --console";

const char* PhaseName(EFlashPhase phase)
{
    switch (phase) {
    case EFlashPhase::Writing: return "writing";
    case EFlashPhase::Waiting: return "waiting";
    case EFlashPhase::ReadingBack: return "reading back";
    case EFlashPhase::Comparing: return "comparing";
    }
    return "";
}

// The window whose flash is going on, for the last words when the system ends the program.
std::atomic<TMainForm*> flashing{nullptr};

void RecordTheFlashCutShort()
{
    if (TMainForm* form = flashing.load()) form->WriteInterruptedFlashHistory();
}

// Whether two paths name one file: the same text, or one existing file.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent(platform::PathFromUtf8(a), platform::PathFromUtf8(b), error);
}

// What the plan adds to "revision OLD -> NEW": a flash that does not make the drive newer, or
// revisions that cannot be ordered.
std::string RevisionNote(ERevisionOrder order, bool sameText)
{
    switch (order) {
    case ERevisionOrder::Same: return " (the drive already reports this revision; it is flashed again)";
    case ERevisionOrder::Newer: return " (older than the drive's: a downgrade)";
    case ERevisionOrder::Older: return "";
    case ERevisionOrder::Unknown: break;
    }
    // Texts that are the same are the same revision, however they are written.
    if (sameText) return " (the drive already reports this revision; it is flashed again)";
    return " (which of the two is newer cannot be told)";
}

bool IsYesNo(const ui::SShownBox& box)
{
    return (box.Flags & 0x0F) == ui::MB_YESNO;
}

// One console update: the window on the scripted application, the view that prints it, and what
// the run has said so far.
class TConsoleUpdate {
public:
    TConsoleUpdate(const SConsoleOptions& options, const SConsoleProgram& program, const SConsoleIo& io,
                   std::function<bool()> beforeTheDrives, TConsoleRestore* restore)
        : options_(options),
          io_(io),
          carriesFirmware_(program.CarriesFirmware),
          viewOut_(options.Json ? io.Err : io.Out),
          form_(program.MakeForm(application_)),
          view_(form_->ListBox1, form_->ProgressBar1, viewOut_, options.Json ? io.ErrColumns : io.OutColumns),
          restore_(restore)
    {
        summary_.File = options.File;
        form_->SetObserver(&view_);
        application_.Answer = [this](const ui::SShownBox& box) { return Answer(box); };
        application_.Shown = [this](const ui::SShownBox& box, int answer) { view_.BoxShown(box, answer); };
        form_->MayStartFlashing = [this] {
            if (!interrupt_.BeginFlashing()) return false;
            // A system that ends the program during the flash still finds it in the history.
            flashing = form_.get();
            platform::SetLastWords(RecordTheFlashCutShort);
            return true;
        };
        // The console window cannot be closed while the drive is written.
        form_->DriveWritingChanged = [](bool writing) { platform::EnableConsoleClose(!writing); };
        application_.Pumped = [this] {
            if (interrupt_.FlashStopped()) StopTheFlash();
        };
        form_->ConfirmUpdate = [this] { return Confirm(); };
        form_->FlashPhaseChanged = [this](EFlashPhase phase) { view_.SetPhase(PhaseName(phase)); };
        form_->FlashBankChanged = [this](std::uint32_t place, std::uint32_t count) { view_.SetBank(place, count); };
        form_->Warn = [this](const std::string& text) { Complain("warning: " + text); };
        form_->UpdaterVersionLine = program.VersionLine;
        if (beforeTheDrives)
            form_->StartingWithDrives = [this, before = std::move(beforeTheDrives)] {
                startRefused_ = !before();
                return !startRefused_;
            };
        // The window's closing line says "press Start": the console ends with its own words.
        form_->LogRunEnd = false;
    }

    ~TConsoleUpdate()
    {
        platform::SetLastWords(nullptr);
        flashing = nullptr;
        form_->SetObserver(nullptr);
    }

    int Run();

private:
    int Answer(const ui::SShownBox& box);
    bool Confirm();
    std::string VerificationPlan() const;
    bool TakeBackup();
    std::FILE* QuestionStream() const;
    // Whether the run's lines go to a terminal the user sees.
    bool ViewOnTerminal() const { return (viewOut_ == io_.Out ? io_.OutColumns : io_.ErrColumns) > 0; }
    std::optional<std::size_t> DrivePlace();
    std::optional<std::string> RefusedForAnotherDrive(std::size_t place) const;
    // The run's steps: each either lets the run go on or says how it ended.
    SConsoleEnd RunToItsEnd();
    std::optional<SConsoleEnd> StartedAsTheWindow();
    std::optional<SConsoleEnd> LoadTheFirmware();
    std::optional<SConsoleEnd> ChooseTheDrive();
    std::optional<SConsoleEnd> PutTheBackupInPlace();
    std::optional<SConsoleEnd> PressStart();
    SConsoleEnd WhatTheRunCameTo();
    SConsoleEnd StoppedBeforeTheFlash() const;
    SConsoleEndReport Report(const SConsoleEnd& end) const;
    // The end's message, the outcome line and the summary; the window closed.
    int Finish(const SConsoleEnd& end);
    void PrintOutcome(const SConsoleEndReport& report);
    void SummarizeTheRestore();
    [[noreturn]] void StopTheFlash();
    void Complain(const std::string& text) const;

    const SConsoleOptions& options_;
    const SConsoleIo& io_;
    bool carriesFirmware_;
    std::FILE* viewOut_;
    ui::TScriptedApplication application_;
    std::unique_ptr<TMainForm> form_;
    TConsoleView view_;
    TInterruptGuard interrupt_;
    TConsoleRestore* restore_;  // none: an update
    SConsoleSummary summary_;
    int discAnswers_ = 0;
    bool discStayed_ = false;
    bool stopped_ = false;                 // Ctrl-C, heard at a question
    bool cancelledOnTerminal_ = false;     // the terminal's input ended at a question
    std::optional<std::string> unanswered_; // a question nobody was there to answer
    bool restartDeclinedUnasked_ = false;
    bool restartFirstDeclined_ = false;  // -y without --restart, asked to restart before the flash
    bool unconfirmed_ = false;           // no -y and no terminal to confirm the flash on
    bool declined_ = false;              // the flash was not confirmed
    bool startRefused_ = false;          // what was to be ready before the drives was not (it said why)
    std::optional<std::string> backupFailure_;
};

std::string TConsoleUpdate::VerificationPlan() const
{
    const TMainForm& form = *form_;
    if (form.Firmware.CvtMode) return "none (a CVT image is not verified)";
    if (!form.Verify) return "none (the settings do not ask for it)";
    BYTE reply[VendorPageBufferSize] = {};
    if (QueryDriveCapability(static_cast<EDriveIndex>(*summary_.DriveIndex), reply, ChecksumCapabilityItem))
        return "the drive's checksum page compared with the firmware's checksum";
    return "the flash read back and compared byte for byte";
}

// The plan, then the question, before the first command that changes anything; with --backup the
// drive's current firmware is read once the flash is confirmed.
bool TConsoleUpdate::Confirm()
{
    TMainForm& form = *form_;
    const auto drive = static_cast<EDriveIndex>(*summary_.DriveIndex);
    const std::string model = EscapeTerminalLine(ReadDriveModelName(drive));
    const std::string before = EscapeTerminalLine(form.LastRun.RevisionBefore);
    const std::string after = EscapeTerminalLine(form.FirmwareRevision());
    summary_.RevisionBefore = form.LastRun.RevisionBefore;
    std::vector<std::string> plan;
    std::string question;
    if (restore_) {
        plan = restore_->PlanLines(drive, model, before, after, form.FlashFamilyName(), VerificationPlan());
        question = restore_->Question(drive, model, before, after);
    } else {
        const ERevisionOrder order = CompareRevisions(form.LastRun.RevisionBefore, form.FirmwareRevision());
        plan = {
            "plan: drive " + std::to_string(drive) + ": " + model,
            "plan: revision " + before + " -> " + after + RevisionNote(order, before == after),
            "plan: flash type: " + form.FlashFamilyName(),
            "plan: verification: " + VerificationPlan(),
        };
        question = "Flash drive " + std::to_string(drive) + " (" + model + ") from " + before + " to " + after +
                   (order == ERevisionOrder::Newer ? ", an older firmware?" : "?");
    }
    if (options_.Backup) plan.push_back("plan: backup of the current firmware to " + *options_.Backup);
    for (const std::string& line : plan) view_.Say(line);
    if (options_.Yes) {
        view_.Say("confirm: " + question + " -> yes (-y)");
    } else if (std::FILE* asked = QuestionStream()) {
        view_.ClearProgressLine();
        // The plan goes with the question where the run's lines are not seen on a terminal.
        if (asked != viewOut_ && !ViewOnTerminal())
            for (const std::string& line : plan) std::fprintf(asked, "%s\n", line.c_str());
        const SPromptResult result = AskToConfirm(question, io_.In, asked);
        if (result.End == EPromptEnd::Interrupted) stopped_ = interrupt_.StopBeforeFlash();
        if (result.End != EPromptEnd::Answered || result.Answer != ui::IDYES) {
            declined_ = true;
            return false;
        }
    } else {
        unconfirmed_ = true;
        return false;
    }
    return !options_.Backup || TakeBackup();
}

bool TConsoleUpdate::TakeBackup()
{
    const TMainForm& form = *form_;
    const SLoadedFirmware& f = form.Firmware;
    if (auto refused = BackupRefusal(f.CvtMode, f.CurrentFirmware.AtapiFlashType)) {
        backupFailure_ = *refused;
        return false;
    }
    const auto drive = static_cast<EDriveIndex>(*summary_.DriveIndex);
    const SFlashCopy copy = ReadDriveFlash(drive, f.FirmwareDataLength);
    if (copy.Failure) {
        backupFailure_ = *copy.Failure;
        return false;
    }
    const SBackupDescription description = DescribeDriveBackup(drive, form.FlashFamilyName());
    if (std::string failure = WriteBackupFiles(*options_.Backup, copy.Bytes, description); !failure.empty()) {
        backupFailure_ = std::move(failure);
        return false;
    }
    view_.Say("backup: " + std::to_string(copy.Bytes.size()) + " bytes of the drive's flash written to " +
              *options_.Backup);
    view_.Say("backup: described in " + BackupDescriptionPath(*options_.Backup));
    return true;
}

void TConsoleUpdate::Complain(const std::string& text) const
{
    // Failure texts carry what drives and files said: no control byte reaches the terminal.
    std::fprintf(io_.Err, "%s: %s\n", Name, EscapeTerminalLine(text).c_str());
    std::fflush(io_.Err);
}

int TConsoleUpdate::Answer(const ui::SShownBox& box)
{
    // A box with OK alone asks nothing: the view prints it, and OK is its only answer. Only a
    // box with a choice is a question.
    if ((box.Flags & 0x0F) == ui::MB_OK) return ui::IDOK;
    const int affirmative = IsYesNo(box) ? ui::IDYES : ui::IDOK;
    const int negative = IsYesNo(box) ? ui::IDNO : ui::IDCANCEL;
    const bool restart = box.Text == RestartQuestion;
    // These two come only once the flash and its verification are over.
    if (restart || box.Text == ActivateAutoInsertQuestion) interrupt_.EndFlashing();
    if (interrupt_.StopBeforeFlash()) {
        stopped_ = true;
        return negative;
    }
    if (interrupt_.StopAfterFlash()) return negative;
    // OK to this one restarts the computer at once, before the flash.
    const bool restartFirst = box.Text == AutoInsertRebootQuestion;
    if ((restart || restartFirst) && options_.Restart) return affirmative;
    if (options_.Yes) {
        if (restartFirst) restartFirstDeclined_ = true;
        if (restart || restartFirst) return negative;
        if (box.Text == RemoveDiscQuestion && ++discAnswers_ > DiscRemovalAnswers) {
            discStayed_ = true;
            return ui::IDCANCEL;
        }
        return affirmative;
    }
    if (std::FILE* asked = QuestionStream()) {
        view_.ClearProgressLine();
        const SPromptResult result = AskOnTerminal(box, io_.In, asked, interrupt_.Flashing());
        if (result.End == EPromptEnd::Answered) return result.Answer;
        if (result.End == EPromptEnd::Interrupted)
            stopped_ = interrupt_.StopBeforeFlash();
        else
            cancelledOnTerminal_ = true;
        return negative;
    }
    // Nobody to ask. The restart is never done unasked; any other question stops the run.
    if (restart)
        restartDeclinedUnasked_ = true;
    else if (!unanswered_)
        unanswered_ = box.Text;
    return negative;
}

// Where a question is asked: on the terminal the answer is typed on, and that the user sees
// (standard error, else standard output when it holds no JSON); none when there is no such
// terminal.
std::FILE* TConsoleUpdate::QuestionStream() const
{
    if (!io_.InTerminal) return nullptr;
    if (io_.ErrColumns > 0) return io_.Err;
    if (io_.OutColumns > 0 && !options_.Json) return io_.Out;
    return nullptr;
}

void TConsoleUpdate::PrintOutcome(const SConsoleEndReport& report)
{
    view_.Say("outcome: " + report.Outcome);
    if (options_.Json) {
        summary_.Outcome = report.Outcome;
        summary_.Failure = report.Failure;
        summary_.ExitCode = report.ExitCode;
        summary_.Log = view_.LogSeen();
        SummarizeTheRestore();
        std::fprintf(io_.Out, "%s\n", SummaryJson(summary_).c_str());
        std::fflush(io_.Out);
    }
}

// A restore's member of the summary: the backup the run's record names, and the revision of the
// firmware in it; for a restore that ended before the run, the backup named.
void TConsoleUpdate::SummarizeTheRestore()
{
    if (!restore_) return;
    const std::string& recorded = form_->LastRun.RestoredBackup;
    summary_.RestoredBackup = recorded.empty() ? restore_->File() : recorded;
    if (!recorded.empty()) summary_.RestoredRevision = form_->FirmwareRevision();
}

SConsoleEndReport TConsoleUpdate::Report(const SConsoleEnd& end) const
{
    const platform::ESignal heard = interrupt_.StopSignal().value_or(platform::ESignal::Interrupt);
    return ReportEnd(end, UpdateOutcomeName(form_->LastRun.Outcome), platform::SignalExitCode(heard));
}

int TConsoleUpdate::Finish(const SConsoleEnd& end)
{
    const SConsoleEndReport report = Report(end);
    if (report.Message) Complain(*report.Message);
    const std::optional<SCommandRecord>& failed = form_->LastRun.FailedCommand;
    if (end.End == EConsoleEnd::RunFailed && failed) {
        Complain(DescribeFailedCommand(*failed));
        summary_.FailedCommand = failed;
    }
    PrintOutcome(report);
    form_->FormClose();
    return report.ExitCode;
}

// Ctrl-C twice during the flash, heard at the run's next pump, between the drive's commands: the
// program ends here, with what the run had done recorded and printed, and its own exit code.
void TConsoleUpdate::StopTheFlash()
{
    view_.ClearProgressLine();
    const SConsoleEnd end{EConsoleEnd::InterruptedFlash, {}};
    const std::string text = *Report(end).Message;
    Complain(text);
    form_->RecordInterruptedFlash(text);
    const SConsoleEndReport report = Report(end);  // with the outcome recorded
    PrintOutcome(report);
    std::fflush(nullptr);
    platform::EndProgramNow(report.ExitCode);
}

// With several firmware candidates, start-up chose the one for the first drive offered; the
// Start button refuses another drive that does not fit it, and so does -n, before anything runs.
std::optional<std::string> TConsoleUpdate::RefusedForAnotherDrive(std::size_t place) const
{
    const TMainForm& form = *form_;
    const EDriveIndex drive = form.MatchedDrives[place];
    if (ChosenFirmwareFits(form, drive)) return std::nullopt;
    return "drive " + std::to_string(drive) + " is not the model and hardware ID the firmware was chosen for: this "
           "updater carries several and chooses for the first drive offered (drive " +
           std::to_string(form.MatchedDrives[0]) + ") only";
}

// The drive the switches name, as its place in the selector.
std::optional<std::size_t> TConsoleUpdate::DrivePlace()
{
    const std::vector<EDriveIndex>& drives = form_->MatchedDrives;
    if (options_.Drive < 0) return std::size_t{0};
    const auto at = std::find(drives.begin(), drives.end(), static_cast<EDriveIndex>(options_.Drive));
    if (at == drives.end()) return std::nullopt;
    return static_cast<std::size_t>(at - drives.begin());
}

int TConsoleUpdate::Run()
{
    form_->FormCreate();
    // What was to be ready before the drives (the trace) has said why it is not.
    if (startRefused_) {
        form_->FormClose();
        return ExitFailed;
    }
    return Finish(RunToItsEnd());
}

SConsoleEnd TConsoleUpdate::RunToItsEnd()
{
    if (auto end = StartedAsTheWindow()) return *end;
    if (auto end = LoadTheFirmware()) return *end;
    if (auto end = ChooseTheDrive()) return *end;
    if (auto end = PutTheBackupInPlace()) return *end;
    if (auto end = PressStart()) return *end;
    return WhatTheRunCameTo();
}

// The window's start-up, as the window would have made it: the instance and the drives are this
// program's, and a file is loaded only in file mode.
std::optional<SConsoleEnd> TConsoleUpdate::StartedAsTheWindow()
{
    const TMainForm& form = *form_;
    if (!application_.ShowMainForm || application_.Terminated) {
        // A refused lock has said why on standard error.
        const std::string& refused = platform::LastLockRefusal();
        if (!refused.empty()) return SConsoleEnd{EConsoleEnd::LockRefused, refused};
        return SConsoleEnd{EConsoleEnd::InstanceRunning, {}};
    }
    view_.Say("caption: " + form.Caption());
    if (options_.File && form.UpdaterMode) return SConsoleEnd{EConsoleEnd::FileInUpdaterMode, *options_.File};
    return std::nullopt;
}

// The file loaded as the Load button does; then the drives on offer and the firmware as the
// window shows them, and whether Start is ready.
std::optional<SConsoleEnd> TConsoleUpdate::LoadTheFirmware()
{
    TMainForm& form = *form_;
    const bool startedReady = form.BitBtn2.Enabled();
    if (options_.File) {
        application_.DialogAnswers.push_back(*options_.File);
        form.BitBtn1Click();
    }
    // The drives on offer: those the firmware fits, by the index -n takes.
    for (std::size_t i = 0; i < form.MatchedDrives.size() && i < form.SelDevice.Items().size(); ++i)
        view_.Say("drive " + std::to_string(form.MatchedDrives[i]) + ": " + form.SelDevice.Items()[i]);
    summary_.FirmwareIdentity = form.Edit1.Text();
    summary_.FirmwareCheckSum = form.Edit2.Text();
    if (!form.Edit1.Text().empty()) view_.Say("firmware: " + form.Edit1.Text());
    if (!form.Edit2.Text().empty()) view_.Say("checksum: " + form.Edit2.Text());
    if (interrupt_.StopBeforeFlash()) return StoppedBeforeTheFlash();

    if (form.BitBtn2.Enabled() && !form.MatchedDrives.empty()) return std::nullopt;
    if (!form.UpdaterMode && !options_.File && !startedReady)
        return SConsoleEnd{carriesFirmware_ ? EConsoleEnd::DamagedSettings : EConsoleEnd::NoFirmware, {}};
    // No drive at all is no mismatch: the failure line says so, as the window's log does.
    std::string reason = form.LastDriveSearch == TMainForm::EDriveSearch::NoDrive ? std::string(NoCdDriveText)
                         : application_.Boxes.empty()                             ? std::string("Start is not enabled")
                                                                                    : application_.Boxes.back().Text;
    // A file that did not load: its box's text, and why in plain words.
    if (!form.LastLoadProblem.empty()) reason += " (" + form.LastLoadProblem + ")";
    const bool noDrive = form.LastDriveSearch == TMainForm::EDriveSearch::NoDrive ||
                         form.LastDriveSearch == TMainForm::EDriveSearch::NoneFits;
    return SConsoleEnd{noDrive ? EConsoleEnd::NoFittingDrive : EConsoleEnd::NothingToFlash, reason};
}

// The drive -n names (or the first offered) selected as in the window's selector.
std::optional<SConsoleEnd> TConsoleUpdate::ChooseTheDrive()
{
    TMainForm& form = *form_;
    const std::optional<std::size_t> place = DrivePlace();
    if (!place) {
        std::string offered;
        for (EDriveIndex d : form.MatchedDrives) offered += (offered.empty() ? "" : ", ") + std::to_string(d);
        return SConsoleEnd{EConsoleEnd::DriveNotOffered, "drive " + std::to_string(options_.Drive) +
                                                             " is not one this firmware fits (drives offered: " +
                                                             offered + ")"};
    }
    if (auto refused = RefusedForAnotherDrive(*place)) return SConsoleEnd{EConsoleEnd::DriveNotOffered, *refused};
    form.SelDevice.Choose(static_cast<int>(*place));
    summary_.DriveIndex = static_cast<int>(form.MatchedDrives[*place]);
    summary_.DriveLine = form.SelDevice.Items()[*place];
    return std::nullopt;
}

// A restore: the backup checked against the chosen drive and this updater's firmware, and its
// bytes put in place of that firmware's image, before the run's first command.
std::optional<SConsoleEnd> TConsoleUpdate::PutTheBackupInPlace()
{
    if (!restore_) return std::nullopt;
    TMainForm& form = *form_;
    view_.Say(restore_->BackupLine());
    if (auto refused = restore_->PutInPlace(form, static_cast<EDriveIndex>(*summary_.DriveIndex)))
        return SConsoleEnd{EConsoleEnd::RestoreRefused, *refused};
    return std::nullopt;
}

// The switches where the window's menu would have set them, then the Start button.
std::optional<SConsoleEnd> TConsoleUpdate::PressStart()
{
    TMainForm& form = *form_;
    form.Silent = options_.Silent;
    form.EraseReservedBlocks = options_.EraseReservedBlocks;
    form.EraseUnusedBlocks = !options_.KeepUnusedBlocks;

    view_.Say("start: drive " + std::to_string(*summary_.DriveIndex));
    try {
        form.BitBtn2.Click();
    } catch (const std::exception& error) {
        // The window is usable again; what the run did is unknown, so it is no success.
        view_.ClearProgressLine();
        platform::SetLastWords(nullptr);
        return SConsoleEnd{EConsoleEnd::StoppedByError, error.what()};
    }
    // The run has recorded itself.
    platform::SetLastWords(nullptr);
    return std::nullopt;
}

// The run's record, and what the console itself heard at its questions, as one end.
SConsoleEnd TConsoleUpdate::WhatTheRunCameTo()
{
    const SUpdateRunRecord& record = form_->LastRun;
    summary_.Verified = record.Verified;
    summary_.Restart = RestartOutcomeName(record.Restart);
    if (record.Restart == ERestartOutcome::Failed) Complain(RestartFailedText);
    if (record.WriteSent) {
        summary_.RevisionAfter = record.RevisionAfter;
        view_.Say("revision: " + EscapeTerminalLine(record.RevisionBefore) + " -> " +
                  EscapeTerminalLine(record.RevisionAfter));
    }
    if (stopped_ || interrupt_.StopBeforeFlash()) return StoppedBeforeTheFlash();
    if (unconfirmed_) return {EConsoleEnd::NoTerminalToConfirm, {}};
    if (declined_) return {EConsoleEnd::Declined, {}};
    if (backupFailure_) return {EConsoleEnd::BackupFailed, *backupFailure_};
    if (const std::optional<platform::ESignal> held = interrupt_.HeldSignal())
        Complain(std::string(platform::SignalName(*held)) +
                 " came during the flash: the run went on to its end, and the program ends now");
    if (unanswered_) return {EConsoleEnd::Unanswered, *unanswered_};
    if (restartDeclinedUnasked_)
        Complain("the restart question was answered No: no terminal to ask it on (--restart answers Yes)");
    if (discStayed_) return {EConsoleEnd::DiscStayed, std::to_string(DiscRemovalAnswers)};
    if (restartFirstDeclined_) return {EConsoleEnd::RestartFirst, {}};
    if (!record.RevisionWarning.empty()) Complain("warning: " + record.RevisionWarning);
    if (record.Outcome == EUpdateOutcome::Complete) return {EConsoleEnd::Flashed, {}};
    if (record.Outcome == EUpdateOutcome::Unconfirmed) return {EConsoleEnd::Unconfirmed, record.RevisionWarning};
    std::string failure = record.FailureText;
    if (failure.empty())
        failure = cancelledOnTerminal_ ? "no answer: the terminal's input ended" : UpdateOutcomeName(record.Outcome);
    return {EConsoleEnd::RunFailed, failure};
}

// Stopped before the flash began, by Ctrl-C or a request to end: nothing was written.
SConsoleEnd TConsoleUpdate::StoppedBeforeTheFlash() const
{
    const platform::ESignal heard = interrupt_.StopSignal().value_or(platform::ESignal::Interrupt);
    return {EConsoleEnd::StoppedBeforeFlash, platform::SignalName(heard)};
}

// A restore whose backup cannot be used ends before any drive is used.
int RefuseRestore(const SConsoleOptions& options, const SConsoleIo& io, const std::string& refusal)
{
    const SConsoleEndReport report = ReportEnd({EConsoleEnd::RestoreRefused, refusal}, {}, 0);
    std::fprintf(io.Err, "%s: %s\n", Name, EscapeTerminalLine(*report.Message).c_str());
    if (options.Json) {
        SConsoleSummary summary;
        summary.RestoredBackup = options.Restore;
        summary.Outcome = report.Outcome;
        summary.Failure = report.Failure;
        summary.ExitCode = report.ExitCode;
        std::fprintf(io.Out, "%s\n", SummaryJson(summary).c_str());
    }
    return report.ExitCode;
}

int RunUpdate(const SConsoleOptions& options, const SConsoleProgram& program, const SConsoleIo& io)
{
    // The trace is made once the window holds its locks, before the first drive command: a second
    // start that is refused leaves the running one's trace as it is.
    std::unique_ptr<TCommandTraceFile> trace;
    std::function<void(const SCommandRecord&)> observer;
    std::function<bool()> openTrace;
    if (options.Trace) {
        observer = [&trace](const SCommandRecord& record) {
            if (trace) trace->Write(record);
        };
        openTrace = [&trace, &options, &io] {
            std::string error;
            trace = TCommandTraceFile::Create(*options.Trace, error);
            if (!trace)
                std::fprintf(io.Err, "%s: cannot write the command trace \"%s\": %s\n", Name, options.Trace->c_str(),
                             error.c_str());
            return trace != nullptr;
        };
    }
    std::optional<TConsoleRestore> restore;
    if (options.Restore) {
        if (options.Backup && SameFile(*options.Backup, *options.Restore)) {
            std::fprintf(io.Err, "%s: --backup and --restore name the same file: the backup to restore would be "
                                 "replaced\n", Name);
            return ExitUsage;
        }
        restore.emplace(*options.Restore);
        if (!restore->Refusal().empty()) return RefuseRestore(options, io, restore->Refusal());
    }
    // The transport's messages go where the run's lines go: standard output holds nothing but
    // the summary under --json.
    std::shared_ptr<void> drives;
    if (program.OpenDrives) drives = program.OpenDrives(options.Json ? io.Err : io.Out, observer);
    int code = 0;
    {
        TConsoleUpdate update(options, program, io, openTrace, restore ? &*restore : nullptr);
        code = update.Run();
    }
    drives.reset();
    if (trace && !trace->WriteError().empty())
        std::fprintf(io.Err, "%s: warning: the command trace \"%s\" is incomplete: %s\n", Name,
                     options.Trace->c_str(), trace->WriteError().c_str());
    return code;
}

}  // namespace

SConsoleIo StandardConsoleIo()
{
    SConsoleIo io;
    io.In = 0;
    io.InTerminal = platform::IsTerminal(0);
    io.Out = stdout;
    io.OutColumns = platform::TerminalColumns(1);
    io.Err = stderr;
    io.ErrColumns = platform::TerminalColumns(2);
    return io;
}

int RunConsole(const std::vector<std::string>& arguments, const SConsoleProgram& program, const SConsoleIo& io)
{
    const SConsoleCommand command = ParseConsoleArguments(arguments, program.Settings);
    if (!command.Error.empty()) {
        std::fprintf(io.Err, "%s: %s\n", Name, command.Error.c_str());
        if (program.Settings.ArgumentEnabled.h) std::fprintf(io.Err, "Try '%s --help'.\n", Name);
        return ExitUsage;
    }
    const SConsoleOptions& options = command.Options;
    switch (options.Action) {
    case EConsoleAction::Help:
        for (const std::string& line : ConsoleHelpLines(program.Settings)) std::fprintf(io.Out, "%s\n", line.c_str());
        return ExitFlashed;
    case EConsoleAction::Version:
        std::fprintf(io.Out, "%s\n", program.VersionLine.c_str());
        return ExitFlashed;
    case EConsoleAction::OutputDefaultParameterFile:
        // What the menu command writes, with the writer's own word on whether it all reached the
        // file: a file that was there before can keep its old text when it cannot be written.
        if (std::string error; !WriteDefaultParameterFile(options.ParameterFile, &error)) {
            std::fprintf(io.Err, "%s: could not write the default parameter file \"%s\": %s\n", Name,
                         options.ParameterFile.c_str(), error.c_str());
            return ExitFailed;
        }
        std::fprintf(io.Out, "wrote the default parameter file %s\n", options.ParameterFile.c_str());
        return ExitFlashed;
    case EConsoleAction::Update:
        break;
    }
    return RunUpdate(options, program, io);
}

}  // namespace yfs::console
