// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "app/run_end_line.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "platform/restart.h"
#include "support/counting_restarter.h"
#include "support/firmware_fixtures.h"
#include "support/form_fixture.h"
#include "support/win9x_drive.h"

namespace yfs {
namespace {

const std::string Updater = "[Main]\r\nUpdater=1\r\n";
const std::string Silent = "[Main]\r\nUpdater=1\r\n[Argument default value]\r\ns=1\r\n";
const std::string DiscQuestion = "Please remove your disc from the tray and click OK to continue !";
const std::string Restart = "After flashing, the system must be restarted.\nClick Yes to reboot your system.";
const std::string Activate = "Would you like to activate the auto-insert notification ?";
const std::string Reboot9x =
    "Because of the distinction of Windows 95/98/ME operating system, it is necessary to reboot before updating. "
    "After rebooting, execute again to complete the updating process.\nAre you sure to continue?";

// Every line the log ever showed, in order, including lines cleared later.
class TLogRecorder final : public ui::IControlObserver {
public:
    explicit TLogRecorder(ui::TListBox& list) : list_(list) {}
    void ControlChanged(ui::TControl& control) override
    {
        if (&control != &list_) return;
        const auto& items = list_.Items();
        if (items.size() > seen_) Lines.push_back(items.back());
        seen_ = items.size();
    }
    std::vector<std::string> Lines;

private:
    ui::TListBox& list_;
    std::size_t seen_ = 0;
};

struct SAsked {
    std::string Caption, Text;
    unsigned Flags;
    bool Owned, Simple;
    int Answer;
};

// The maker's drive for the demo firmware: it takes the MTK family's vendor commands and reports
// the firmware's checksum on its checksum page, so each run here is about the update run itself.
class UpdateRun : public test::FormTest {
protected:
    sim::TSimDrive& MakerDrive()
    {
        sim::TSimDrive& drive = AddDrive();
        drive.VendorHardwareId = "A3";
        std::array<bool, 13> items{};
        items[11] = true;
        drive.CapabilityItems = items;
        drive.VendorHandler = [this, &drive](const std::uint8_t* cdb, std::uint8_t*, std::uint32_t,
                                             sim::EDataDirection) -> std::optional<sim::SCommandOutcome> {
            if (cdb[0] != 0x5A || cdb[2] != 0x38 || cdb[3] != 'Y' || cdb[4] != 'O') return std::nullopt;
            if (cdb[5] == 0xA0) ++Writes;
            if (cdb[5] == 0xA0 && RefuseWrites) return sim::SCommandOutcome{false, {0x05, 0x24, 0x00}};
            (void)drive;
            return sim::SCommandOutcome{};
        };
        return drive;
    }

    TMainForm& Open(const std::string& settings = Updater, std::uint8_t atapiType = 4)
    {
        // Banks of 65 534 bytes: what the MTK family's write command can carry.
        Payload.Fill(EPayloadBuffer::Yfs1, test::IdentityContainer({}, true, {}, 1, atapiType, 65534));
        TMainForm& form = Create(settings);
        app_.Shown = [this](const ui::SShownBox& box, int answer) {
            Asked.push_back({box.Caption, box.Text, box.Flags, box.Owned, box.Simple, answer});
        };
        return form;
    }

    void Start(TMainForm& form)
    {
        TLogRecorder recorder(form.ListBox1);
        form.ListBox1.SetObserver(&recorder);
        form.BitBtn2.Click();  // the button, as the user presses it
        form.ListBox1.SetObserver(nullptr);
        Logged = recorder.Lines;
    }

    std::vector<std::string> AskedTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& a : Asked) texts.push_back(a.Text);
        return texts;
    }

    static void ExpectUnlocked(TMainForm& form)
    {
        EXPECT_TRUE(form.Enabled());
        EXPECT_TRUE(form.BitBtn1.Enabled());
        EXPECT_TRUE(form.BitBtn2.Enabled());
        EXPECT_TRUE(form.BitBtn4.Enabled());
    }

    test::TCountingRestarter Restarter;
    platform::TScopedRestarter useRestarter_{Restarter};
    std::vector<SAsked> Asked;
    std::vector<std::string> Logged;
    int Writes = 0;
    bool RefuseWrites = false;
};

TEST_F(UpdateRun, DiscInAClosedTrayIsTakenOutThenTheDriveIsFlashedAndVerified)
{
    sim::TSimDrive& drive = MakerDrive();
    TMainForm& form = Open();
    drive.FirmwareChecksum = form.ImageCheckSum;
    // The user leaves the disc in once, then takes it out.
    int asked = 0;
    app_.Answer = [&](const ui::SShownBox& box) {
        if (box.Text == DiscQuestion && ++asked == 2) drive.DiscInTray = false;
        return (box.Flags & 0x0F) == ui::MB_YESNO ? ui::IDYES : ui::IDOK;
    };
    Start(form);

    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{DiscQuestion, DiscQuestion, Restart}));
    for (const SAsked& a : Asked) {
        EXPECT_EQ(a.Caption, "Check");
        EXPECT_FALSE(a.Owned);
        EXPECT_EQ(a.Flags & 0xF0, ui::MB_ICONWARNING);
    }
    EXPECT_EQ(Asked[0].Flags & 0x0F, ui::MB_OKCANCEL);
    EXPECT_EQ(Asked[2].Flags & 0x0F, ui::MB_YESNO);
    const std::vector<std::string> expected{
        "Opening the tray!", "Please wait for the drive being ready!", "Opening the tray!",
        "Please wait for the drive being ready!", "Updating", "WARNING !!!", "Please wait for at least one minute!",
        "Flashing is processing...", "Flashing finished !", "Verification finished", "All Complete!"};
    EXPECT_EQ(Logged, expected);
    EXPECT_EQ(form.ListBox1.ItemIndex(), -1);
    EXPECT_EQ(drive.CommandCount(0x1B), 4);  // opened and closed twice
    EXPECT_FALSE(drive.TrayOpen);
    EXPECT_GT(Writes, 0);
    EXPECT_EQ(Restarter.Restarts, 1);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);
    ExpectUnlocked(form);
}

// The restart is asked of the system, and its answer counts: a refused restart is told in a box
// after the question (the user believes the computer restarts), a requested one says nothing more.
TEST_F(UpdateRun, ARefusedRestartIsToldInABox)
{
    sim::TSimDrive& drive = MakerDrive();
    TMainForm& form = Open();
    drive.FirmwareChecksum = form.ImageCheckSum;
    drive.DiscInTray = false;
    Restarter.Refuses = true;
    Start(form);
    EXPECT_EQ(Restarter.Restarts, 1);
    ASSERT_EQ(AskedTexts(), (std::vector<std::string>{Restart,
                                                      "The computer was not restarted: the system refused the "
                                                      "restart. Please restart the computer yourself."}));
    EXPECT_EQ(Asked[1].Caption, "Check");
    EXPECT_EQ(Asked[1].Flags, static_cast<unsigned>(ui::MB_OK | ui::MB_ICONWARNING));
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);
    EXPECT_EQ(form.LastRun.Restart, TMainForm::ERestartOutcome::Failed);
    ExpectUnlocked(form);

    Asked.clear();
    Restarter.Refuses = false;
    Start(form);
    EXPECT_EQ(Restarter.Restarts, 2);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Restart});
    EXPECT_EQ(form.LastRun.Restart, TMainForm::ERestartOutcome::Requested);

    // Answered No: nothing asked of the system.
    Asked.clear();
    app_.Answer = [](const ui::SShownBox& box) { return (box.Flags & 0x0F) == ui::MB_YESNO ? ui::IDNO : ui::IDOK; };
    Start(form);
    EXPECT_EQ(Restarter.Restarts, 2);
    EXPECT_EQ(form.LastRun.Restart, TMainForm::ERestartOutcome::None);
}

// Input the user gives while the run goes on is dispatched by the run's own pumps, and reaches no
// handler: every menu item, Verify, the selector, Load, Start and Exit. The run ends exactly as
// the same run without it.
TEST_F(UpdateRun, InputDispatchedDuringTheRunReachesNoHandler)
{
    sim::TSimDrive& first = MakerDrive();
    sim::TSimDrive& second = MakerDrive();
    TMainForm& form = Open();
    for (sim::TSimDrive* drive : {&first, &second}) {
        drive->FirmwareChecksum = form.ImageCheckSum;
        drive->DiscInTray = false;
    }
    ASSERT_EQ(form.MatchedDrives.size(), 2u);
    auto run = [&] {
        Asked.clear();
        const int before[2] = {first.CommandCount(0x5A), second.CommandCount(0x5A)};
        Start(form);
        return std::make_tuple(Logged, AskedTexts(), first.CommandCount(0x5A) - before[0],
                               second.CommandCount(0x5A) - before[1], form.Silent, form.Verify,
                               form.EraseReservedBlocks, form.EraseUnusedBlocks, form.SelDevice.ItemIndex());
    };
    const auto plain = run();
    ASSERT_EQ(std::get<0>(plain).back(), "All Complete!");
    ASSERT_GT(std::get<2>(plain), 0);

    for (const auto& item : form.Menu.Items()) app_.PendingInput.push_back([&item] { item->Click(); });
    app_.PendingInput.push_back([&form] { form.check_verify.Click(); });
    app_.PendingInput.push_back([&form] { form.SelDevice.Choose(1); });
    app_.PendingInput.push_back([&form] { form.BitBtn1.Click(); });
    app_.PendingInput.push_back([&form] { form.BitBtn2.Click(); });
    app_.PendingInput.push_back([&form] { form.BitBtn4.Click(); });
    const auto clicked = run();
    EXPECT_TRUE(app_.PendingInput.empty()) << "the run's pumps dispatched the input";
    EXPECT_EQ(clicked, plain);
    EXPECT_EQ(Restarter.Restarts, 2);
    ExpectUnlocked(form);

    // After the run the same input works.
    form.check_verify.Click();
    EXPECT_FALSE(form.Verify);
}

TEST_F(UpdateRun, OpenEmptyTrayIsClosedWithoutAQuestionAndSilentModeHidesTheRunsOwnLines)
{
    sim::TSimDrive& drive = MakerDrive();
    TMainForm& form = Open(Silent);
    drive.FirmwareChecksum = form.ImageCheckSum;
    drive.TrayOpen = true;
    drive.DiscInTray = false;
    Start(form);

    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Restart});
    const std::vector<std::string> expected{"Closing the tray!", "Please wait for the drive being ready!",
                                            "WARNING !!!", "Please wait for at least one minute!",
                                            "Flashing is processing...", "Verification finished"};
    EXPECT_EQ(Logged, expected);
    EXPECT_FALSE(drive.TrayOpen);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);
}

// The span in which the system must not end the program: it begins after the drive is prepared,
// before the first write, and ends once the verification is over, before "All Complete!" and the
// restart question; a failed flash ends it too, and a run that never writes never begins it.
TEST_F(UpdateRun, TheSessionMayNotEndFromTheFirstWriteToTheEndOfVerification)
{
    sim::TSimDrive& drive = MakerDrive();
    TMainForm& form = Open();
    drive.FirmwareChecksum = form.ImageCheckSum;
    drive.DiscInTray = true;
    drive.DiscTakenWhenOpened = true;
    std::vector<std::string> told;
    form.DriveWritingChanged = [&](bool writing) {
        const auto& log = form.ListBox1.Items();
        const bool verified = std::find(log.begin(), log.end(), "Verification finished") != log.end();
        const std::vector<std::string> asked = AskedTexts();
        const bool restartAsked = std::find(asked.begin(), asked.end(), Restart) != asked.end();
        told.push_back(std::string(writing ? "writing" : "done") + " writes " + std::to_string(Writes) +
                       " tray moves " + std::to_string(drive.CommandCount(0x1B)) + (verified ? " verified" : "") +
                       (restartAsked ? " restart asked" : ""));
    };
    Start(form);
    EXPECT_EQ(told, (std::vector<std::string>{"writing writes 0 tray moves 2", "done writes 4 tray moves 2 verified"}));
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);

    told.clear();
    Asked.clear();
    RefuseWrites = true;
    Writes = 0;
    Start(form);
    EXPECT_EQ(told, (std::vector<std::string>{"writing writes 0 tray moves 2", "done writes 1 tray moves 2"}));

    told.clear();
    drive.DiscInTray = true;
    drive.DiscTakenWhenOpened = false;
    app_.Answer = [](const ui::SShownBox&) { return ui::IDCANCEL; };
    Start(form);
    EXPECT_TRUE(told.empty()) << told.front();
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Cancelled);
}

struct SWayOut {
    const char* Name;
    std::uint8_t AtapiType;
    bool RefuseWrites;
    bool BadChecksum;
    bool CancelDisc;
    std::vector<std::string> Asked;
    TMainForm::EUpdateOutcome Outcome;
    bool Flashed;
    std::string LastLine;  // the line the log ends with: how the run ended and what to do
};

class UpdateRunWayOut : public UpdateRun, public ::testing::WithParamInterface<SWayOut> {};

TEST_P(UpdateRunWayOut, EndsUnlockedWithoutCompletionOrRestart)
{
    const SWayOut& c = GetParam();
    sim::TSimDrive& drive = MakerDrive();
    drive.DiscInTray = c.CancelDisc;
    TMainForm& form = Open(Updater, c.AtapiType);
    drive.FirmwareChecksum = static_cast<std::uint16_t>(form.ImageCheckSum + (c.BadChecksum ? 1 : 0));
    RefuseWrites = c.RefuseWrites;
    if (c.CancelDisc) app_.Answer = [](const ui::SShownBox&) { return ui::IDCANCEL; };
    Start(form);
    EXPECT_EQ(AskedTexts(), c.Asked);
    EXPECT_EQ(form.LastRun.Outcome, c.Outcome);
    EXPECT_EQ(Writes > 0, c.Flashed);
    EXPECT_EQ(Restarter.Restarts, 0);
    EXPECT_EQ(std::count(Logged.begin(), Logged.end(), "All Complete!"), 0);
    ASSERT_FALSE(form.ListBox1.Items().empty());
    EXPECT_EQ(form.ListBox1.Items().back(), c.LastLine);
    EXPECT_EQ(form.ListBox1.ItemIndex(), static_cast<int>(form.ListBox1.Items().size()) - 1) << "selected: in view";
    // A failure is shown as the other errors are: titled "Error", with the error icon.
    for (const SAsked& a : Asked) {
        if ((a.Flags & 0x0F) != ui::MB_OK) continue;
        EXPECT_EQ(a.Caption, "Error") << a.Text;
        EXPECT_EQ(a.Flags, static_cast<unsigned>(ui::MB_OK | ui::MB_ICONERROR)) << a.Text;
        EXPECT_TRUE(a.Owned) << a.Text;
    }
    if (c.CancelDisc) {
        EXPECT_EQ(form.ListBox1.Items().size(), 1u);  // the log is cleared, then says why
        EXPECT_TRUE(drive.TrayOpen);                  // and the tray left open
    }
    ExpectUnlocked(form);
}

using E = TMainForm::EUpdateOutcome;
const std::string NotSupportedLine =
    "Nothing was written to the drive: this updater has no flash procedure for the firmware's flash type.";
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateRunWayOut,
    ::testing::Values(SWayOut{"TypeZero", 0, false, false, false, {"Atapi Flash not support!"}, E::NotSupported, false,
                              NotSupportedLine},
                      SWayOut{"TypeAboveSeven", 9, false, false, false, {"Atapi Flash not support!"}, E::NotSupported,
                              false, NotSupportedLine},
                      SWayOut{"RefusedWrite", 4, true, false, false, {"Flash failed !"}, E::FlashFailed, true,
                              "The update failed while writing: the drive still reports 1.07. Do not switch the "
                              "computer off; press Start to try again."},
                      // This drive takes every write and keeps its revision: it holds no flash.
                      SWayOut{"Verification", 4, false, true, false, {"Flash Verify Error!"}, E::VerifyFailed, true,
                              "The flash does not hold the firmware (verification failed), though the drive still "
                              "reports 1.07. The drive may not work until it is flashed again: press Start to try "
                              "again."},
                      SWayOut{"DiscQuestionCancelled", 4, false, false, true, {DiscQuestion}, E::Cancelled, false,
                              "Nothing was written to the drive: the update was cancelled. Press Start to begin "
                              "again."}),
    [](const ::testing::TestParamInfo<SWayOut>& row) { return std::string(row.param.Name); });

// Firmware the family's commands cannot carry is refused before the first drive command: the
// tray stays where it is, no question is asked, and the text is the procedure's own.
TEST_F(UpdateRun, AFamilysRefusalComesBeforeTheTray)
{
    sim::TSimDrive& drive = MakerDrive();
    drive.DiscInTray = true;
    TMainForm& form = Open();
    ASSERT_GE(form.Firmware.CurrentFirmware.BankSizes.size(), 2u);
    form.Firmware.CurrentFirmware.BankSizes[1] = 65535;
    bool confirmed = false;
    form.ConfirmUpdate = [&confirmed] {
        confirmed = true;
        return false;
    };
    const std::uint64_t commandsBefore = drive.TotalCommands();
    Start(form);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, "Bank 1 is longer than 65534 bytes!");
    EXPECT_EQ(Asked[0].Caption, "Error");
    EXPECT_EQ(Asked[0].Flags, static_cast<unsigned>(ui::MB_OK | ui::MB_ICONERROR));
    EXPECT_EQ(Logged, std::vector<std::string>{"Nothing was written to the drive: the firmware was refused before the "
                                               "flash (Bank 1 is longer than 65534 bytes!)."});
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(drive.TotalCommands(), commandsBefore);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Refused);
    EXPECT_EQ(form.LastRun.FailureText, "Bank 1 is longer than 65534 bytes!");
    EXPECT_FALSE(form.LastRun.WriteSent);
    ExpectUnlocked(form);

    // A firmware that passes is confirmed first, before the tray moves; a run not confirmed
    // leaves the drive alone.
    form.Firmware.CurrentFirmware.BankSizes[1] = 65534;
    Asked.clear();
    form.ConfirmUpdate = [&] {
        EXPECT_EQ(drive.CommandCount(0x1B), 0);
        EXPECT_EQ(form.LastRun.RevisionBefore, "1.07");
        return false;
    };
    Start(form);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(drive.CommandCount(0x1B), 0);
    EXPECT_EQ(Writes, 0);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Cancelled);
    ExpectUnlocked(form);
}

// Start on a drive that already reports the firmware's revision, or a newer one, asks first, No
// being the default; a drive with an older revision, or one whose revision cannot be ordered
// against the firmware's, is flashed without the question (the log says when it cannot tell).
TEST_F(UpdateRun, AReflashOrADowngradeIsAskedAbout)
{
    struct Case {
        const char* DriveRevision;
        int Answer;
        std::string Question;  // none when not asked
        bool Flashed;
        std::string Note;      // the log line when the order cannot be told
    };
    const std::string note = "Cannot tell whether this firmware's revision \"1.08\" is newer than the drive's \"1.0A\"; "
                             "it is flashed without asking.";
    const Case cases[] = {
        {"1.08", ui::IDNO, "The drive already reports 1.08. Flash 1.08 again?", false, ""},
        {"1.08", ui::IDYES, "The drive already reports 1.08. Flash 1.08 again?", true, ""},
        {"1.09", ui::IDNO, "The drive reports 1.09, newer than this firmware's 1.08. Flash the older firmware?", false, ""},
        {"2.00", ui::IDYES, "The drive reports 2.00, newer than this firmware's 1.08. Flash the older firmware?", true, ""},
        {"1.07", ui::IDNO, "", true, ""},
        {"1.0A", ui::IDNO, "", true, note},
    };
    sim::TSimDrive& drive = MakerDrive();  // its flash changes nothing: it reports what it is given
    drive.DiscInTray = false;
    TMainForm& form = Open();
    drive.FirmwareChecksum = form.ImageCheckSum;
    ASSERT_EQ(form.FirmwareRevision(), "1.08");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.DriveRevision) + (c.Answer == ui::IDYES ? " yes" : " no"));
        drive.Revision = c.DriveRevision;
        Asked.clear();
        Writes = 0;
        const int trayCommands = drive.CommandCount(0x1B);
        app_.Answer = [&c](const ui::SShownBox& box) -> int {
            if (box.Text == Restart) return ui::IDNO;
            return (box.Flags & 0x0F) == ui::MB_YESNO ? c.Answer : static_cast<int>(ui::IDOK);
        };
        Start(form);
        std::vector<std::string> expected;
        if (!c.Question.empty()) expected.push_back(c.Question);
        if (c.Flashed) expected.push_back(Restart);
        EXPECT_EQ(AskedTexts(), expected);
        if (!c.Question.empty()) {
            EXPECT_EQ(Asked[0].Caption, "Check");
            EXPECT_EQ(Asked[0].Flags, static_cast<unsigned>(ui::MB_YESNO | ui::MB_ICONWARNING | ui::MB_DEFBUTTON2));
            EXPECT_FALSE(Asked[0].Owned);
        }
        EXPECT_EQ(Writes > 0, c.Flashed);
        EXPECT_EQ(form.LastRun.Outcome, c.Flashed ? E::Complete : E::Cancelled);
        if (!c.Flashed) {
            EXPECT_EQ(drive.CommandCount(0x1B), trayCommands) << "the tray moved before the answer";
        }
        EXPECT_EQ(std::count(Logged.begin(), Logged.end(), c.Note), c.Note.empty() ? 0 : 1);
        ExpectUnlocked(form);
    }
}

TEST_F(UpdateRun, NoMatchedDriveEndsAtOnce)
{
    MakerDrive();
    TMainForm& form = Open();
    form.MatchedDrives.clear();
    Start(form);
    EXPECT_TRUE(Asked.empty());
    EXPECT_TRUE(Logged.empty());
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::NoDrive);
    EXPECT_EQ(Writes, 0);
    ExpectUnlocked(form);
}

// Two firmware files, for hardware IDs A3 and B7, and a drive of each: start-up chose the A3
// firmware for the first drive offered. Picking the B7 drive in the selector and pressing Start
// must not give it the A3 firmware.
TEST_F(UpdateRun, ADriveTheChosenFirmwareIsNotForIsRefusedBeforeAnyCommand)
{
    MakerDrive().DiscInTray = false;
    sim::TSimDrive& other = MakerDrive();
    other.VendorHardwareId = "B7";
    other.DiscInTray = false;
    test::SFirmwareIdentity b7;
    b7.HardwareId = "B7";
    Payload.Fill(EPayloadBuffer::Yfs2, test::IdentityContainer(b7, true, {}, 2, 4, 65534));
    TMainForm& form = Open();
    ASSERT_EQ(form.MatchedDrives.size(), 2u);
    ASSERT_TRUE(form.BitBtn2.Enabled());
    form.SelDevice.Choose(1);
    const std::uint64_t commandsBefore = other.TotalCommands();
    Start(form);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Caption, "Error");
    EXPECT_EQ(Asked[0].Text, "No conforming YFS");
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::NoDrive);
    EXPECT_EQ(form.LastRun.FailureText, "No conforming YFS");
    EXPECT_EQ(Writes, 0);
    // Only the identity reads of the check itself.
    EXPECT_LE(other.TotalCommands() - commandsBefore, 2u);
    EXPECT_EQ(other.CommandCount(0x1B), 0) << "the tray was moved";
    ExpectUnlocked(form);

    // The drive it was chosen for is written to as before.
    Asked.clear();
    form.SelDevice.Choose(0);
    Start(form);
    EXPECT_GT(Writes, 0);
    EXPECT_NE(form.LastRun.FailureText, "No conforming YFS");
}

TEST_F(UpdateRun, DemoDrivesDeclineTheRestart)
{
    sim::TSimDrive& drive = MakerDrive();
    drive.DiscInTray = false;
    Sim.DeclinesRestart = [] { return true; };
    TMainForm& form = Open();
    drive.FirmwareChecksum = form.ImageCheckSum;
    Start(form);
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{Restart, "This demo does not restart the computer: the drive it flashed is simulated."}));
    EXPECT_EQ(Restarter.Restarts, 0);
}

// The 9x family: the auto-insert notification of the drive's registry key.
class UpdateRun9x : public UpdateRun {
protected:
    const platform::SOsVersionInfo windows9x_{platform::VER_PLATFORM_WIN32_WINDOWS};
    platform::TScopedOsVersion use9x_{windows9x_};

    TMainForm& Open9x(std::uint8_t autoInsert)
    {
        Key = test::Win9xDriveKey;
        sim::TSimDrive& drive = test::AddWin9xMakersDrive(Sim, Registry, autoInsert);
        drive.VendorHandler = [this](const std::uint8_t* cdb, std::uint8_t*, std::uint32_t,
                                     sim::EDataDirection) -> std::optional<sim::SCommandOutcome> {
            if (cdb[0] != 0x5A || cdb[2] != 0x38) return std::nullopt;
            if (cdb[5] == 0xA0) ++Writes;
            return sim::SCommandOutcome{};
        };
        Drive = &drive;
        StartProviderTransport();
        TMainForm& form = Open();
        drive.FirmwareChecksum = form.ImageCheckSum;
        return form;
    }
    std::uint8_t AutoInsert() const { return Registry.Value(Key, "AutoInsertNotification")->Data.at(0); }

    platform::TMemoryRegistry Registry;
    platform::TScopedRegistry useRegistry_{Registry};
    std::string Key;
    sim::TSimDrive* Drive = nullptr;
};

TEST_F(UpdateRun9x, AutoInsertOnAsksToRestartFirstAndFlashesNothing)
{
    TMainForm& form = Open9x(1);
    Start(form);
    EXPECT_EQ(AskedTexts(), std::vector<std::string>{Reboot9x});
    EXPECT_EQ(Asked[0].Flags & 0x0F, ui::MB_OKCANCEL);
    EXPECT_EQ(AutoInsert(), 0);
    EXPECT_EQ(Restarter.Restarts, 1);
    EXPECT_EQ(Writes, 0);
    ExpectUnlocked(form);

    // Cancelled: nothing written, nothing restarted.
    Registry.SetValue(Key, "AutoInsertNotification", {platform::REG_BINARY, {1}});
    Asked.clear();
    app_.Answer = [](const ui::SShownBox&) { return ui::IDCANCEL; };
    Start(form);
    EXPECT_EQ(AutoInsert(), 1);
    EXPECT_EQ(Restarter.Restarts, 1);
    EXPECT_EQ(Writes, 0);
}

TEST_F(UpdateRun9x, AutoInsertOffFlashesThenOffersToActivateIt)
{
    TMainForm& form = Open9x(0);
    Drive->DiscInTray = false;
    Start(form);
    EXPECT_EQ(AskedTexts(), (std::vector<std::string>{Activate, Restart}));
    EXPECT_EQ(AutoInsert(), 1);
    EXPECT_GT(Writes, 0);
    EXPECT_EQ(form.LastRun.Outcome, TMainForm::EUpdateOutcome::Complete);
}

// The log's closing line is read from the run's record: a failed write names the revision the
// drive still reports; an unconfirmed flash has its own warning already, and a flash stopped
// before its end ends the program, so neither gets a closing line; nor does a complete run.
TEST(RunEndLine, IsReadFromTheRunRecord)
{
    SUpdateRunRecord run;
    run.RevisionBefore = "1.07";
    run.RevisionAfter = "1.07";
    run.WriteSent = true;
    run.Outcome = EUpdateOutcome::FlashFailed;
    EXPECT_EQ(RunEndLogLine(run), "The update failed while writing: the drive still reports 1.07. Do not switch the "
                                  "computer off; press Start to try again.");
    run.Outcome = EUpdateOutcome::VerifyFailed;
    run.RevisionAfter = "1.08";
    EXPECT_EQ(RunEndLogLine(run), "The flash does not hold the firmware (verification failed), though the drive now "
                                  "reports 1.08. The drive may not work until it is flashed again: press Start to try "
                                  "again.");
    // A drive that no longer answers after the write has no revision to name.
    run.RevisionAfter.clear();
    EXPECT_EQ(RunEndLogLine(run), "The flash does not hold the firmware (verification failed), and the drive does not "
                                  "answer. The drive may not work until it is flashed again: press Start to try again.");
    run.Outcome = EUpdateOutcome::FlashFailed;
    EXPECT_EQ(RunEndLogLine(run), "The update failed while writing: the drive does not answer. Do not switch the "
                                  "computer off; press Start to try again.");
    for (const EUpdateOutcome outcome :
         {EUpdateOutcome::Unconfirmed, EUpdateOutcome::InterruptedDuringFlash, EUpdateOutcome::Complete}) {
        run.Outcome = outcome;
        EXPECT_EQ(RunEndLogLine(run), std::nullopt) << UpdateOutcomeName(outcome);
    }
    SUpdateRunRecord refused;
    refused.Outcome = EUpdateOutcome::Refused;
    refused.FailureText = "Check sum error!";
    EXPECT_EQ(RunEndLogLine(refused),
              "Nothing was written to the drive: the firmware was refused before the flash (Check sum error!).");
}

}  // namespace
}  // namespace yfs
