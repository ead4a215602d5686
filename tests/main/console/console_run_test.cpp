// SPDX-License-Identifier: MIT
// The console update run in this process, on the virtual clock, against a simulated MTK3 drive
// that really flashes: questions typed on a pseudo-terminal, a run with no one to answer, and
// Ctrl-C before and during the flash.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include "main/console/console_interrupt.h"
#include "config/file_utils.h"
#include "main/console/console_run.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "platform/terminal.h"
#include "support/counting_restarter.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"
#include "support/temp_directory.h"
#include "support/win9x_drive.h"

namespace yfs::console {
namespace {

constexpr std::uint32_t ImageSize = 0x40000;
const char* UpdaterSettings = "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nVerify=1\r\n";

// A stream that collects what is written to it.
class TCapture {
public:
    TCapture() : file_(open_memstream(&buffer_, &size_)) {}
    ~TCapture()
    {
        std::fclose(file_);
        std::free(buffer_);
    }
    std::FILE* File() { return file_; }
    std::string Text()
    {
        std::fflush(file_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

class ConsoleRun : public test::FormTest {
protected:
    // The maker's MTK3 drive holding 1.07; the updater carries 1.08.
    sim::TSimDrive& OldDrive(bool discInside)
    {
        sim::TSimDrive& drive = AddDrive();
        sim::SFlashSetup setup;
        setup.Size = ImageSize;
        setup.Reserved = {{0x1FD00, 0x300}};
        setup.InitImage = test::FlashingImage("1.07", 9, ImageSize);
        EXPECT_EQ(drive.SetUpFlash("4", setup), "");
        drive.BusyMs = 3000;
        drive.DiscInTray = discInside;
        drive.DiscTakenWhenOpened = true;
        oldFlash_ = setup.InitImage;
        return drive;
    }

    SConsoleProgram Program(const std::string& parameterText = UpdaterSettings)
    {
        Payload.Fill(EPayloadBuffer::Yfs1, test::FlashingContainer(4, test::FlashingImage("1.08", 3, ImageSize)));
        SConsoleProgram program;
        program.Settings = test::SettingsFromText(parameterText);
        program.VersionLine = "yfs-updater test";
        const SParameter settings = program.Settings;
        program.MakeForm = [this, settings](ui::IApplication& application) {
            application.Title = "yfs-updater";
            return std::make_unique<TMainForm>(application, [settings] { return settings; }, Payload.Source());
        };
        return program;
    }

    int Run(const std::vector<std::string>& arguments, SConsoleIo io, const std::string& parameterText = UpdaterSettings)
    {
        StartTransport();
        if (io.Out == stdout) io.Out = Out.File();
        if (io.Err == stderr) io.Err = Err.File();
        return RunConsole(arguments, Program(parameterText), io);
    }

    static SConsoleIo NoTerminal()
    {
        SConsoleIo io;
        io.In = ::open("/dev/null", O_RDONLY);
        io.InTerminal = false;
        return io;
    }

    bool Flashed(sim::TSimDrive& drive) const { return drive.FirmwareStarts == 1 && drive.Flash()->Bytes() != oldFlash_; }
    bool Untouched(sim::TSimDrive& drive) const { return drive.FirmwareStarts == 0 && drive.Flash()->Bytes() == oldFlash_; }

    TCapture Out;
    TCapture Err;
    test::TCountingRestarter Restarter;
    platform::TScopedRestarter useRestarter_{Restarter};
    std::vector<std::uint8_t> oldFlash_;
};

// A user at a pseudo-terminal: answers each question as it appears, with the next of its
// answers, or ends the input (Ctrl-D) when it has none left.
class TUserAtTerminal {
public:
    explicit TUserAtTerminal(std::vector<std::string> answers) : answers_(std::move(answers))
    {
        EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        thread_ = std::thread([this] { Answer(); });
    }
    ~TUserAtTerminal()
    {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(master_);
        ::close(slave_);
        if (err_ != nullptr) std::fclose(err_);
        if (out_ != nullptr) std::fclose(out_);
    }
    SConsoleIo Io()
    {
        SConsoleIo io;
        io.In = slave_;
        io.InTerminal = ::isatty(slave_) != 0;
        err_ = ::fdopen(::dup(slave_), "w");
        io.Err = err_;
        io.ErrColumns = platform::TerminalColumns(slave_);
        return io;
    }
    // Standard output on the terminal too, as when the console runs in one without redirection.
    SConsoleIo IoWithOutput()
    {
        SConsoleIo io = Io();
        out_ = ::fdopen(::dup(slave_), "w");
        io.Out = out_;
        io.OutColumns = io.ErrColumns;
        return io;
    }
    // What the terminal showed, once the run is over.
    std::string Seen()
    {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return seen_;
    }

private:
    void Answer()
    {
        std::size_t asked = 0;
        int quiet = 0;
        while (!done_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                // A run that waits on the terminal without having asked anything (a broken
                // build): after 10 s of silence the input ends, so the test fails, not hangs.
                if (++quiet == 500) {
                    EXPECT_EQ(::write(master_, "\x04", 1), 1);
                }
                continue;
            }
            quiet = 0;
            char chunk[512];
            const ssize_t got = ::read(master_, chunk, sizeof chunk);
            if (got <= 0) continue;
            seen_.append(chunk, static_cast<std::size_t>(got));
            std::size_t prompts = 0;
            for (const char* prompt : {"[ok/cancel] ", "[yes/no] ", "[y/N] "})
                for (std::size_t at = seen_.find(prompt); at != std::string::npos; at = seen_.find(prompt, at + 1))
                    ++prompts;
            for (; asked < prompts; ++asked) {
                if (asked < answers_.size() && answers_[asked] == "^C") {
                    // Ctrl-C, to the thread that waits for the answer.
                    ::pthread_kill(runner_, SIGINT);
                    continue;
                }
                const std::string typed = asked < answers_.size() ? answers_[asked] + "\n" : "\x04";
                EXPECT_EQ(::write(master_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            }
        }
    }

    std::vector<std::string> answers_;
    int master_ = -1;
    int slave_ = -1;
    std::FILE* err_ = nullptr;
    std::FILE* out_ = nullptr;
    std::string seen_;
    std::atomic<bool> done_{false};
    pthread_t runner_ = ::pthread_self();
    std::thread thread_;
};

struct SAnswersRow {
    const char* Name;
    bool Disc;
    std::vector<std::string> Answers;
    int Exit;
    bool Flashes;
    int Restarts;
    std::string Heard = "";  // what Ctrl-C had printed
};

void PrintTo(const SAnswersRow& row, std::ostream* os)
{
    *os << row.Name;
}

class ConsoleQuestions : public ConsoleRun, public ::testing::WithParamInterface<SAnswersRow> {};

TEST_P(ConsoleQuestions, OnAPseudoTerminalAreAnsweredAndTakeEffect)
{
    const SAnswersRow& row = GetParam();
    sim::TSimDrive& drive = OldDrive(row.Disc);
    TUserAtTerminal user(row.Answers);
    testing::internal::CaptureStderr();
    const int exit = Run({}, user.Io());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), row.Heard);
    const std::string seen = user.Seen();
    EXPECT_EQ(exit, row.Exit) << Err.Text();
    EXPECT_EQ(Flashed(drive), row.Flashes);
    if (!row.Flashes) {
        EXPECT_TRUE(Untouched(drive));
    }
    EXPECT_EQ(Restarter.Restarts, row.Restarts);
    EXPECT_NE(seen.find("plan: revision 1.07 -> 1.08\r\n"), std::string::npos) << seen;
    EXPECT_NE(Out.Text().find("\nplan: revision 1.07 -> 1.08\n"), std::string::npos) << Out.Text();
    EXPECT_NE(seen.find("Flash drive 0 (YOVA    DVD-RW YD-1608  ) from 1.07 to 1.08? [y/N] "), std::string::npos) << seen;
    const bool confirmed = !row.Answers.empty() && (row.Answers[0] == "y" || row.Answers[0] == "yes");
    if (!confirmed) {
        EXPECT_EQ(drive.CommandCount(0x1B), 0) << "the tray moved";
        EXPECT_EQ(seen.find("Check: Please remove your disc"), std::string::npos) << seen;
    }
    if (row.Disc && confirmed) {
        EXPECT_NE(seen.find("Check: Please remove your disc from the tray and click OK to continue !\r\n[ok/cancel] "),
                  std::string::npos)
            << seen;
    }
    if (row.Flashes) {
        EXPECT_NE(seen.find("Check: After flashing, the system must be restarted.\r\nClick Yes to reboot your system.\r\n"
                            "[yes/no] "),
                  std::string::npos)
            << seen;
    }
    EXPECT_NE(Out.Text().find(row.Flashes ? "outcome: complete\n" : confirmed ? "outcome: cancelled\n" : "outcome: declined\n"), std::string::npos)
        << Out.Text();
}

const SAnswersRow AnswerRows[] = {
    {"DiscOutThenRestart", true, {"y", "sure", "ok", "yes"}, ExitFlashed, true, 1},
    {"CancelAtTheDisc", true, {"y", "cancel"}, ExitFailed, false, 0},
    {"NoDiscNoRestart", false, {"yes", "n"}, ExitFlashed, true, 0},
    {"InputEndsAtTheDisc", true, {"y"}, ExitFailed, false, 0},
    // After the flash, Ctrl-C answers the restart question No; the run stays a success.
    {"CtrlCAtTheRestart", false, {"y", "^C"}, ExitFlashed, true, 0, FlashOverText},
    // The flash is not confirmed: nothing changes, not even the tray; declined is no failure.
    {"FlashNotConfirmed", true, {""}, ExitDeclined, false, 0},
    {"FlashAnsweredNo", true, {"n"}, ExitDeclined, false, 0},
    {"InputEndsAtTheConfirmation", true, {}, ExitDeclined, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Answers, ConsoleQuestions, ::testing::ValuesIn(AnswerRows),
                         [](const ::testing::TestParamInfo<SAnswersRow>& row) { return std::string(row.param.Name); });

// In a terminal with nothing redirected, the plan is seen once, above the question; a drive that
// reports a newer revision than the firmware's is named a downgrade, and its question says so.
TEST_F(ConsoleRun, OnATerminalThePlanIsSeenOnceAndADowngradeIsNamed)
{
    sim::TSimDrive& drive = OldDrive(true);
    drive.Revision = "1.09";
    TUserAtTerminal user({"n"});
    EXPECT_EQ(Run({}, user.IoWithOutput()), ExitDeclined);
    const std::string seen = user.Seen();
    const std::string plan = "plan: revision 1.09 -> 1.08 (older than the drive's: a downgrade)\r\n";
    const std::size_t first = seen.find(plan);
    ASSERT_NE(first, std::string::npos) << seen;
    EXPECT_EQ(seen.find(plan, first + 1), std::string::npos) << "the plan twice:\n" << seen;
    EXPECT_NE(seen.find("Flash drive 0 (YOVA    DVD-RW YD-1608  ) from 1.09 to 1.08, an older firmware? [y/N] "),
              std::string::npos)
        << seen;
    // Declined is an end of its own: its outcome names it.
    EXPECT_NE(seen.find("outcome: declined"), std::string::npos) << seen;
    EXPECT_TRUE(Untouched(drive));
}

// -y answers the downgrade as it answers the confirmation; revisions that cannot be ordered are
// said in the plan and flashed without a question of their own.
struct SRevisionRow {
    const char* Name;
    const char* DriveRevision;
    const char* Plan;
};

class ConsoleRevisions : public ConsoleRun, public ::testing::WithParamInterface<SRevisionRow> {};

TEST_P(ConsoleRevisions, YesAnswersADowngradeAndTheUnorderedIsSaid)
{
    sim::TSimDrive& drive = OldDrive(false);
    drive.Revision = GetParam().DriveRevision;
    EXPECT_EQ(Run({"-y"}, NoTerminal()), ExitFlashed) << Err.Text();
    EXPECT_NE(Out.Text().find(GetParam().Plan), std::string::npos) << Out.Text();
    EXPECT_TRUE(Flashed(drive));
    EXPECT_EQ(Out.Text().find("question: Check: The drive"), std::string::npos) << "the window's question";
}

const SRevisionRow RevisionRows[] = {
    {"Downgrade", "1.09", "\nplan: revision 1.09 -> 1.08 (older than the drive's: a downgrade)\nplan: flash type:"},
    {"Unordered", "1.0A", "\nplan: revision 1.0A -> 1.08 (which of the two is newer cannot be told)\nplan: flash type:"},
    {"Same", "1.08", "\nplan: revision 1.08 -> 1.08 (the drive already reports this revision; it is flashed again)\n"},
};

INSTANTIATE_TEST_SUITE_P(Revisions, ConsoleRevisions, ::testing::ValuesIn(RevisionRows),
                         [](const ::testing::TestParamInfo<SRevisionRow>& row) { return std::string(row.param.Name); });

// The first question is the confirmation of the flash: with no terminal and no -y the run ends
// there, before the tray moves.
TEST_F(ConsoleRun, WithNoTerminalAndNoYesTheRunStopsAtTheFirstQuestion)
{
    sim::TSimDrive& drive = OldDrive(true);
    EXPECT_EQ(Run({}, NoTerminal()), ExitUsage);
    EXPECT_TRUE(Untouched(drive));
    EXPECT_EQ(drive.CommandCount(0x1B), 0);
    EXPECT_EQ(Out.Text().find("question:"), std::string::npos) << Out.Text();
    EXPECT_NE(Out.Text().find("\nplan: drive 0: YOVA    DVD-RW YD-1608  \nplan: revision 1.07 -> 1.08\nplan: flash type: "
                              "MTK3 Type\nplan: verification: the flash read back and compared byte for byte\n"
                              "outcome: not confirmed\n"),
              std::string::npos)
        << Out.Text();
    EXPECT_EQ(Err.Text(), "yfs-updater --console: no terminal to confirm the flash on (-y confirms it): nothing was "
                          "changed\n");
}

// Typing on a terminal is not enough: with standard error and output redirected, nobody would
// see the question, so it is not asked.
TEST_F(ConsoleRun, AQuestionNobodyWouldSeeIsNotAsked)
{
    sim::TSimDrive& drive = OldDrive(true);
    TUserAtTerminal user({"ok", "yes"});
    SConsoleIo io = user.Io();
    io.Err = stderr;  // replaced by the capture, which is no terminal
    io.ErrColumns = 0;
    EXPECT_EQ(Run({}, io), ExitUsage);
    EXPECT_TRUE(Untouched(drive));
    EXPECT_EQ(user.Seen().find("[ok/cancel]"), std::string::npos);
}

// With no terminal the run cannot get past the confirmation without -y, and -y alone never
// restarts: the restart is never done unasked.
TEST_F(ConsoleRun, WithNoTerminalTheRestartIsNeverDoneUnasked)
{
    sim::TSimDrive& drive = OldDrive(false);
    EXPECT_EQ(Run({"-y"}, NoTerminal()), ExitFlashed);
    EXPECT_TRUE(Flashed(drive));
    EXPECT_EQ(Restarter.Restarts, 0);
    EXPECT_NE(Out.Text().find("Click Yes to reboot your system. -> No\n"), std::string::npos) << Out.Text();
}

// When the system ends the program during the flash (on Windows, the console closed: the
// process ends a few seconds later whatever it does), the flash is in the history before that:
// once, as interrupted, even when the run then gets to its end.
TEST_F(ConsoleRun, AFlashTheSystemCutsShortIsInTheHistoryOnce)
{
    test::TTempDirectory state;
    test::TScopedEnvironment useState("XDG_STATE_HOME", state.Root().string());
    sim::TSimDrive& drive = OldDrive(false);
    int writes = 0;
    Sim.CommandObserver = [&writes](const SCommandRecord& record) {
        if (record.Cdb[0] == 0x5A && record.Cdb[5] == 0xA0 && ++writes == 2) platform::SayLastWords();
    };
    EXPECT_EQ(Run({"-y"}, NoTerminal()), ExitFlashed);
    EXPECT_TRUE(Flashed(drive));
    std::ifstream history(state.Root() / "yfs-updater" / "history.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(history, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"outcome\":\"interrupted during the flash\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"revisionBefore\":\"1.07\""), std::string::npos) << lines[0];

    // Before the flash and after the run there are no last words.
    platform::SayLastWords();
    std::ifstream again(state.Root() / "yfs-updater" / "history.jsonl");
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>(), '\n'), 1);
}

// An error that escapes the run (here the transport's, at the first write) is a failure with its
// reason, never a success.
TEST_F(ConsoleRun, AnErrorThatEscapesTheRunIsAFailure)
{
    // A drive without a flash of its own: its vendor commands come to the handler.
    sim::TSimDrive& drive = AddDrive();
    drive.VendorHardwareId = "A3";
    drive.Revision = "1.07";
    drive.DiscInTray = false;
    drive.VendorHandler = [](const std::uint8_t* cdb, std::uint8_t*, std::uint32_t,
                             sim::EDataDirection) -> std::optional<sim::SCommandOutcome> {
        if (cdb[0] == 0x5A && cdb[5] == 0xA0) throw std::runtime_error("no reply buffer");
        return std::nullopt;
    };
    EXPECT_EQ(Run({"-y", "--json"}, NoTerminal()), ExitFailed);
    const std::string text = "the update stopped on an error of this program: no reply buffer";
    EXPECT_NE(Err.Text().find("\nyfs-updater --console: " + text + "\n"), std::string::npos) << Err.Text();
    EXPECT_NE(Out.Text().find("\"outcome\":\"stopped by an error\""), std::string::npos) << Out.Text();
    EXPECT_NE(Out.Text().find("\"failure\":\"" + text + "\""), std::string::npos) << Out.Text();
    EXPECT_EQ(drive.FirmwareStarts, 0);
}

// A box with OK alone is a message, not a question: with no terminal and no -y it is printed and
// the run goes on, so the exit code says what became of the drive.
struct SMessageRow {
    const char* Name;
    bool LyingWrite;   // the drive stores one byte altered: the read-back differs
    bool DemoRestart;  // the drives are simulated: the restart is replaced by a note
    std::vector<std::string> Arguments;
    int Exit;
    const char* Box;
    const char* Err;
};

void PrintTo(const SMessageRow& row, std::ostream* os)
{
    *os << row.Name;
}

class ConsoleMessages : public ConsoleRun, public ::testing::WithParamInterface<SMessageRow> {};

TEST_P(ConsoleMessages, WithNoTerminalAreShownNotAsked)
{
    const SMessageRow& row = GetParam();
    sim::TSimDrive& drive = OldDrive(false);
    if (row.LyingWrite) drive.LyingWriteAddress = 0x12345;
    if (row.DemoRestart) Sim.DeclinesRestart = [] { return true; };
    EXPECT_EQ(Run(row.Arguments, NoTerminal()), row.Exit) << Err.Text();
    EXPECT_EQ(Restarter.Restarts, 0);
    EXPECT_NE(Out.Text().find(row.Box), std::string::npos) << Out.Text();
    EXPECT_EQ(Err.Text(), row.Err);
}

const SMessageRow MessageRows[] = {
    {"VerifyErrorIsAFailure", true, false, {"-y"}, ExitFailed, "\nbox: Error: Flash Verify Error!\n",
     "yfs-updater --console: Flash Verify Error!\n"},
    {"DemoNoteAfterTheRestartIsAFlash", false, true, {"-y", "--restart"}, ExitFlashed,
     "\nbox: Check: This demo does not restart the computer: the drive it flashed is simulated.\nrevision: 1.07 -> "
     "1.08\noutcome: complete\n",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Messages, ConsoleMessages, ::testing::ValuesIn(MessageRows),
                         [](const ::testing::TestParamInfo<SMessageRow>& row) { return std::string(row.param.Name); });

class ConsoleYes : public ConsoleRun, public ::testing::WithParamInterface<bool> {};

TEST_P(ConsoleYes, AnswersTheQuestionsButTheRestartNeedsItsOwnSwitch)
{
    const bool restart = GetParam();
    sim::TSimDrive& drive = OldDrive(true);
    std::vector<std::string> arguments = {"-y"};
    if (restart) arguments.push_back("--restart");
    EXPECT_EQ(Run(arguments, NoTerminal()), ExitFlashed) << Err.Text();
    EXPECT_TRUE(Flashed(drive));
    EXPECT_EQ(Restarter.Restarts, restart ? 1 : 0);
    const std::string out = Out.Text();
    EXPECT_NE(out.find("question: Check: Please remove your disc from the tray and click OK to continue ! -> OK\n"),
              std::string::npos);
    EXPECT_NE(out.find(std::string("question: Check: After flashing, the system must be restarted.\nClick Yes to "
                                   "reboot your system. -> ") + (restart ? "Yes\n" : "No\n")),
              std::string::npos)
        << out;
    // The plan follows the start at once: no bar at 0 from the window locking for the run.
    EXPECT_NE(out.find("start: drive 0\nplan: drive 0: "), std::string::npos) << out;
    EXPECT_NE(out.find("log: All Complete!\n"), std::string::npos);
    EXPECT_EQ(Err.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(Restart, ConsoleYes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "WithRestart" : "Without"; });

// The 9x family with the auto-insert notification on: the update asks to restart the computer
// before anything is flashed, and OK restarts it at once. -y alone never gives that OK.
class ConsoleRestartFirst : public ConsoleRun, public ::testing::WithParamInterface<bool> {
protected:
    const platform::SOsVersionInfo windows9x_{platform::VER_PLATFORM_WIN32_WINDOWS};
    platform::TScopedOsVersion use9x_{windows9x_};
    platform::TMemoryRegistry Registry;
    platform::TScopedRegistry useRegistry_{Registry};
};

TEST_P(ConsoleRestartFirst, TakesTheRestartSwitch)
{
    const bool restart = GetParam();
    sim::TSimDrive& drive = test::AddWin9xMakersDrive(Sim, Registry, 1);
    StartProviderTransport();
    SConsoleIo io = NoTerminal();
    io.Out = Out.File();
    io.Err = Err.File();
    std::vector<std::string> arguments = {"-y"};
    if (restart) arguments.push_back("--restart");
    EXPECT_EQ(RunConsole(arguments, Program(), io), ExitFailed);
    EXPECT_EQ(Restarter.Restarts, restart ? 1 : 0);
    EXPECT_EQ(Registry.Value(test::Win9xDriveKey, "AutoInsertNotification")->Data.at(0), restart ? 0 : 1);
    EXPECT_EQ(drive.FirmwareStarts, 0);
    EXPECT_NE(Out.Text().find(std::string("Are you sure to continue? -> ") + (restart ? "OK\n" : "Cancel\n")),
              std::string::npos)
        << Out.Text();
    if (!restart) {
        EXPECT_EQ(Err.Text(), "yfs-updater --console: the computer must be restarted before this drive can be "
                              "flashed: -y answers Cancel to that, --restart answers OK\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Restart, ConsoleRestartFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) { return row.param ? "WithRestart" : "Without"; });

TEST_F(ConsoleRun, AFileIsRefusedInUpdaterModeAndNeededInFileMode)
{
    OldDrive(false);
    EXPECT_EQ(Run({"-y", "other.yfs"}, NoTerminal()), ExitUsage);
    EXPECT_NE(Err.Text().find("this updater carries its own firmware and loads no file: leave out \"other.yfs\""),
              std::string::npos);
}

TEST_F(ConsoleRun, FileModeWithoutAFileIsAUsageError)
{
    OldDrive(false);
    EXPECT_EQ(Run({"-y"}, NoTerminal(), "[Main]\r\nUpdater=0\r\n"), ExitUsage);
    EXPECT_NE(Err.Text().find("this updater carries no firmware: name the .yfs or .cvt file to flash"),
              std::string::npos);
}

// Several firmware files: start-up chose the one for the first drive offered, and a drive of
// another hardware ID never gets it.
TEST_F(ConsoleRun, ADriveTheChosenFirmwareWasNotChosenForIsRefused)
{
    for (const char* id : {"A3", "B7"}) {
        sim::TSimDrive& drive = AddDrive();
        drive.VendorHardwareId = id;
        drive.DiscInTray = false;
    }
    test::SFirmwareIdentity a3;
    test::SFirmwareIdentity b7;
    b7.HardwareId = "B7";
    StartTransport();
    SConsoleProgram program = Program("[Main]\r\nUpdater=1\r\n[Other settings]\r\nHardwareID=1\r\n");
    Payload.Fill(EPayloadBuffer::Yfs1, test::IdentityContainer(a3));
    Payload.Fill(EPayloadBuffer::Yfs2, test::IdentityContainer(b7));
    SConsoleIo io = NoTerminal();
    io.Out = Out.File();
    io.Err = Err.File();
    EXPECT_EQ(RunConsole({"-y", "-n", "1"}, program, io), ExitNothingToDo);
    EXPECT_EQ(Err.Text(), "yfs-updater --console: drive 1 is not the model and hardware ID the firmware was chosen "
                          "for: this updater carries several and chooses for the first drive offered (drive 0) only\n");
    const std::string out = Out.Text();
    EXPECT_NE(out.find("drive 0: "), std::string::npos) << out;
    EXPECT_NE(out.find("drive 1: "), std::string::npos) << out;
    EXPECT_EQ(out.find("start:"), std::string::npos) << out;
}

// Exit 3 means the search for a drive found none the firmware fits, as the run itself found it:
// a file that fails to load after a start-up without drives is a failure of the file (1).
struct SSearchRow {
    const char* Name;
    bool Drive;  // a drive of another hardware ID than the firmware's
    bool FileLoads;
    int Exit;
    const char* Complaint;
};

void PrintTo(const SSearchRow& row, std::ostream* os)
{
    *os << row.Name;
}

class ConsoleSearch : public ConsoleRun, public ::testing::WithParamInterface<SSearchRow> {};

TEST_P(ConsoleSearch, NoFittingDriveExitsThreeOnlyWhenTheSearchSaysSo)
{
    const SSearchRow& row = GetParam();
    if (row.Drive) AddDrive().VendorHardwareId = "B7";
    test::TTempDirectory dir;
    const std::string file = (dir.Root() / "firmware.yfs").string();
    std::vector<std::uint8_t> bytes = test::IdentityContainer();
    if (!row.FileLoads) bytes.resize(bytes.size() / 2);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Run({"-y", file}, NoTerminal(), "[Main]\r\nUpdater=0\r\n[Other settings]\r\nHardwareID=1\r\n"),
              row.Exit);
    EXPECT_EQ(Err.Text(), std::string("yfs-updater --console: nothing to flash: ") + row.Complaint + "\n");
}

const SSearchRow SearchRows[] = {
    // No drive at all is said as such, not as a mismatch.
    {"NoDriveAndAFileThatLoads", false, true, ExitNothingToDo,
     "No CD or DVD drive was found. Connect the drive and switch it on, then start this updater again."},
    {"NoDriveAndAFileThatDoesNotLoad", false, false, ExitFailed, "No YFS inside ! (it is cut short at byte 65568 of 131136)"},
    {"ADriveTheFileDoesNotFit", true, true, ExitNothingToDo, "The drive and firmware file don't match!!"},
};

INSTANTIATE_TEST_SUITE_P(Search, ConsoleSearch, ::testing::ValuesIn(SearchRows),
                         [](const ::testing::TestParamInfo<SSearchRow>& row) { return std::string(row.param.Name); });

TEST_F(ConsoleRun, SilentLeavesTheRunsOwnLinesOut)
{
    sim::TSimDrive& drive = OldDrive(false);
    EXPECT_EQ(Run({"-ys"}, NoTerminal()), ExitFlashed) << Err.Text();
    EXPECT_TRUE(Flashed(drive));
    const std::string out = Out.Text();
    EXPECT_EQ(out.find("log: Updating\n"), std::string::npos);
    EXPECT_EQ(out.find("log: All Complete!\n"), std::string::npos);
    EXPECT_EQ(out.find("log: Flashing finished !\n"), std::string::npos);
    // What the help says stays: the plan, the boxes and the outcome.
    EXPECT_NE(out.find("plan: revision 1.07 -> 1.08\n"), std::string::npos) << out;
    EXPECT_NE(out.find("question: Check: After flashing"), std::string::npos) << out;
    EXPECT_NE(out.find("outcome: complete\n"), std::string::npos);
}

// -p, -v and -h do their work and stop.
TEST_F(ConsoleRun, SwitchesThatDoNotFlash)
{
    const std::string written = runtime_.Path() + "/default.ini";
    EXPECT_EQ(RunConsole({"-p", written}, Program(), {0, false, Out.File(), 0, Err.File(), 0}), ExitFlashed);
    std::ifstream file(written, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.rfind("[Main]\r\nUpdater=0\r\nShowCaption=1\r\nProgramName=Yova Flash YFS3 Utility\r\n", 0), 0u);
    EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 59);
    EXPECT_EQ(RunConsole({"-p", runtime_.Path() + "/missing/default.ini"}, Program(),
                         {0, false, Out.File(), 0, Err.File(), 0}),
              ExitFailed);
    EXPECT_NE(Err.Text().find("could not write the default parameter file"), std::string::npos);
    // A file that is there, not empty, and cannot be written (for root too): its old text is no
    // sign of success.
    const char* unwritable = "/sys/kernel/uevent_seqnum";
    if (GetFileLength(unwritable) > 0) {
        EXPECT_EQ(RunConsole({"-p", unwritable}, Program(), {0, false, Out.File(), 0, Err.File(), 0}), ExitFailed);
        EXPECT_NE(Err.Text().find("could not write the default parameter file \"/sys/kernel/uevent_seqnum\""),
                  std::string::npos);
    }

    EXPECT_EQ(RunConsole({"--version"}, Program(), {0, false, Out.File(), 0, Err.File(), 0}), ExitFlashed);
    EXPECT_EQ(RunConsole({"-h"}, Program("[Updater Help]\r\nUPDATER [/y]\r\n"), {0, false, Out.File(), 0, Err.File(), 0}),
              ExitFlashed);
    EXPECT_EQ(RunConsole({"-v"}, Program("[Argument enabled]\r\nv=0\r\n"), {0, false, Out.File(), 0, Err.File(), 0}),
              ExitUsage);
    EXPECT_EQ(Out.Text(), "wrote the default parameter file " + written + "\nyfs-updater test\nUPDATER [/y]\n");
    EXPECT_NE(Err.Text().find("yfs-updater --console: -v, --version is not enabled in this updater\n"),
              std::string::npos);
}

// Ctrl-C before the flash stops the run at its next safe point, and nothing is written: at the
// disc question, or, with no question to come, just before the first command that writes.
struct SStopRow {
    const char* Name;
    bool Disc;
    bool TrayOpen;
    const char* Seen;  // what the run had printed when it stopped
};

void PrintTo(const SStopRow& row, std::ostream* os)
{
    *os << row.Name;
}

class ConsoleStop : public ConsoleRun, public ::testing::WithParamInterface<SStopRow> {};

TEST_P(ConsoleStop, CtrlCBeforeTheFlashStopsCleanly)
{
    const SStopRow& row = GetParam();
    sim::TSimDrive& drive = OldDrive(row.Disc);
    drive.TrayOpen = row.TrayOpen;
    // While the tray moves.
    Sim.Clock.Schedule(1000, [] { std::raise(SIGINT); });
    testing::internal::CaptureStderr();
    const int exit = Run({"-y"}, NoTerminal());
    const std::string heard = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, ExitStopped);
    EXPECT_TRUE(Untouched(drive));
    EXPECT_EQ(heard, StoppingText);
    EXPECT_EQ(Err.Text(), "yfs-updater --console: stopped by Ctrl-C before the flash began: nothing was written to "
                          "the drive\n");
    const std::string out = Out.Text();
    EXPECT_NE(out.find(row.Seen), std::string::npos) << out;
    EXPECT_NE(out.find("outcome: stopped\n"), std::string::npos) << out;
}

const SStopRow StopRows[] = {
    {"AtTheDiscQuestion", true, false, "OK to continue ! -> Cancel\n"},
    {"BeforeTheFirstWrite", false, true, "log: Closing the tray!\nlog: Please wait for the drive being ready!\noutcome: stopped\n"},
};

INSTANTIATE_TEST_SUITE_P(Stop, ConsoleStop, ::testing::ValuesIn(StopRows),
                         [](const ::testing::TestParamInfo<SStopRow>& row) { return std::string(row.param.Name); });

// Raises SIGINT `times` times, 200 ms apart, once the drive is busy writing a committed download:
// the flash has begun for certain.
class TInterruptWhileWriting {
public:
    TInterruptWhileWriting(platform::TVirtualClock& clock, sim::TSimDrive& drive, int times)
        : clock_(clock), drive_(drive), times_(times)
    {
        clock_.Schedule(50, [this] { Check(); });
    }

private:
    void Check()
    {
        if (drive_.Busy() && times_ > 0) {
            --times_;
            std::raise(SIGINT);
            if (times_ == 0) return;
        }
        clock_.Schedule(drive_.Busy() ? 200 : 50, [this] { Check(); });
    }

    platform::TVirtualClock& clock_;
    sim::TSimDrive& drive_;
    int times_;
};

TEST_F(ConsoleRun, CtrlCDuringTheFlashWarnsOnceAndTheUpdateGoesOn)
{
    sim::TSimDrive& drive = OldDrive(false);
    TInterruptWhileWriting interrupt(Sim.Clock, drive, 1);
    testing::internal::CaptureStderr();
    const int exit = Run({"-y"}, NoTerminal());
    const std::string heard = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, ExitFlashed) << Err.Text();
    EXPECT_TRUE(Flashed(drive));
    EXPECT_EQ(heard, FlashRunningWarning);
}

// A warning given during the flash does not carry over: Ctrl-C at the restart question then
// answers it No, and the program is not ended.
TEST_F(ConsoleRun, CtrlCDuringTheFlashThenAtTheRestartAnswersNo)
{
    sim::TSimDrive& drive = OldDrive(false);
    TInterruptWhileWriting interrupt(Sim.Clock, drive, 1);
    TUserAtTerminal user({"y", "^C"});
    testing::internal::CaptureStderr();
    const int exit = Run({}, user.Io());
    const std::string heard = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, ExitFlashed);
    EXPECT_TRUE(Flashed(drive));
    EXPECT_EQ(Restarter.Restarts, 0);
    EXPECT_EQ(heard, std::string(FlashRunningWarning) + FlashOverText);
}

// A second Ctrl-C during the flash stops it at the next moment the drive has no command: the
// program ends with its own exit code and says what happened.
TEST_F(ConsoleRun, ASecondCtrlCDuringTheFlashEndsTheProgramWithItsOwnCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            sim::TSimDrive& drive = OldDrive(false);
            TInterruptWhileWriting interrupt(Sim.Clock, drive, 2);
            Run({"-y"}, NoTerminal());
            std::exit(0);
        },
        ::testing::ExitedWithCode(ExitInterruptedFlash), "stopping now may damage the drive.*\n.*stopping the flash");
}

}  // namespace
}  // namespace yfs::console
