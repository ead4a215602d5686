// SPDX-License-Identifier: MIT
#include "main/console/console_end.h"

#include "main/console/console_interrupt.h"
#include "main/console/console_run.h"

namespace yfs::console {

namespace {

// What the summary's failure holds.
enum class EFailure { None, Message, Detail };

// Where the exit status and the outcome come from when an end has none of its own.
constexpr int BySignal = -1;
// A null pointer rather than a text, so no outcome written in the table can be mistaken for it.
constexpr const char* RunOutcome = nullptr;

// One line of the table below. The texts are string literals held by pointer, which lets the whole
// table be a compile-time constant; the detail of an actual end is put in by ReportEnd.
struct SEndRow {
    EConsoleEnd End;
    int ExitCode;
    const char* Outcome;  // RunOutcome: the update run's own
    const char* Message;  // "{}" stands for the detail; none: nothing more is said
    EFailure Failure;
};

// Each EConsoleEnd has exactly one row, so the order of the rows does not affect the result. A new
// end needs its row here: without one, ReportEnd falls through to its general failure, with no
// message and no failure text.
constexpr SEndRow Ends[] = {
    {EConsoleEnd::Flashed, ExitFlashed, RunOutcome, nullptr, EFailure::None},
    // The warning came with the revision read after the flash.
    {EConsoleEnd::Unconfirmed, ExitFailed, RunOutcome, nullptr, EFailure::Detail},
    {EConsoleEnd::RunFailed, ExitFailed, RunOutcome, "{}", EFailure::Detail},
    {EConsoleEnd::LockRefused, ExitFailed, "not run", nullptr, EFailure::Detail},
    {EConsoleEnd::InstanceRunning, ExitFailed, "not run", "another instance of this updater runs", EFailure::Message},
    {EConsoleEnd::FileInUpdaterMode, ExitUsage, "not run",
     "this updater carries its own firmware and loads no file: leave out \"{}\"", EFailure::None},
    {EConsoleEnd::DamagedSettings, ExitFailed, "not run",
     "the settings inside this updater are damaged: it carries firmware, but its settings do not start it as an "
     "updater; get the updater again",
     EFailure::Message},
    {EConsoleEnd::NoFirmware, ExitUsage, "not run", "this updater carries no firmware: name the .yfs or .cvt file to flash",
     EFailure::None},
    {EConsoleEnd::NothingToFlash, ExitFailed, "not run", "nothing to flash: {}", EFailure::Detail},
    {EConsoleEnd::NoFittingDrive, ExitNothingToDo, "no fitting drive", "nothing to flash: {}", EFailure::Detail},
    {EConsoleEnd::DriveNotOffered, ExitNothingToDo, "no fitting drive", "{}", EFailure::Detail},
    {EConsoleEnd::StoppedBeforeFlash, BySignal, "stopped",
     "stopped by {} before the flash began: nothing was written to the drive", EFailure::None},
    {EConsoleEnd::InterruptedFlash, ExitInterruptedFlash, RunOutcome,
     "interrupted by Ctrl-C during the flash: the drive may hold an incomplete firmware; run the update again before "
     "the drive is switched off",
     EFailure::Message},
    {EConsoleEnd::StoppedByError, ExitFailed, "stopped by an error", "the update stopped on an error of this program: {}",
     EFailure::Message},
    {EConsoleEnd::NoTerminalToConfirm, ExitUsage, "not confirmed",
     "no terminal to confirm the flash on (-y confirms it): nothing was changed", EFailure::Message},
    // Answering No is no failure: its own status.
    {EConsoleEnd::Declined, ExitDeclined, "declined", "the flash was not confirmed: nothing was changed",
     EFailure::Message},
    {EConsoleEnd::BackupFailed, ExitFailed, "backup failed", "no backup, so no flash (nothing was changed): {}",
     EFailure::Message},
    {EConsoleEnd::Unanswered, ExitUsage, RunOutcome,
     "stopped at a question with no terminal to ask it on (-y answers the questions): {}", EFailure::Detail},
    {EConsoleEnd::DiscStayed, ExitFailed, RunOutcome,
     "the disc is still in the drive after {} answers: remove it and start again", EFailure::Message},
    {EConsoleEnd::RestartFirst, ExitFailed, RunOutcome,
     "the computer must be restarted before this drive can be flashed: -y answers Cancel to that, --restart answers OK",
     EFailure::Message},
    {EConsoleEnd::RestoreRefused, ExitFailed, "refused before the flash", "cannot restore: {}", EFailure::Detail},
};

}  // namespace

// Looks up the row of the end and fills in what the row leaves to the run: the exit status, the
// outcome name and the detail.
SConsoleEndReport ReportEnd(const SConsoleEnd& end, const std::string& runOutcome, int signalExitCode)
{
    SConsoleEndReport report;
    for (const SEndRow& row : Ends) {
        if (row.End != end.End) continue;
        // Only StoppedBeforeFlash takes the signal's status; for every other end `signalExitCode`
        // is ignored.
        report.ExitCode = row.ExitCode == BySignal ? signalExitCode : row.ExitCode;
        // Compares pointers, not characters: a null outcome in the row selects the text the run
        // supplied.
        report.Outcome = row.Outcome == RunOutcome ? runOutcome : row.Outcome;
        if (row.Message != nullptr) {
            std::string message = row.Message;
            // Replaces the first "{}" only, and does not search the inserted text, so a detail
            // that itself contains "{}" is printed as it is. With the detail "no drive", "nothing
            // to flash: {}" becomes "nothing to flash: no drive".
            if (const auto at = message.find("{}"); at != std::string::npos) message.replace(at, 2, end.Detail);
            report.Message = std::move(message);
        }
        // Must follow the replacement above, so that the summary gets the finished text. A row
        // marked Message therefore needs a message; without one the failure would stay unset.
        if (row.Failure == EFailure::Message) report.Failure = report.Message;
        // The bare detail, without the words around it on standard error. It is set even when the
        // detail is empty.
        if (row.Failure == EFailure::Detail) report.Failure = end.Detail;
        return report;
    }
    // Reached only for an end that has no row: it counts as failed rather than as a success with
    // the default exit code 0.
    report.ExitCode = ExitFailed;
    report.Outcome = runOutcome;
    return report;
}

}  // namespace yfs::console
