// SPDX-License-Identifier: MIT
// The main window's behaviour that every window system shares, run against the backend each
// window test program instantiates: the controls' places, captions and states, loading through
// the file dialog, the lower updater window,
// the drive chosen shown in the status bar, no closing while disabled, the window unlocked after
// an exception escapes a run, and the window locked against every input during an update run.

#include "ui/window_backend_contract.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "support/counting_restarter.h"
#include "support/firmware_fixtures.h"

namespace yfs::test {

void PrintTo(const IWindowBackend::SPlace& place, std::ostream* out)
{
    *out << place.Left << ',' << place.Top << ' ' << place.Width << 'x' << place.Height;
}

void PrintTo(const SWindowBackendMaker& maker, std::ostream* out)
{
    *out << maker.Name;
}

void WindowBackendContract::SetUp()
{
    backend_ = GetParam().Make();
}

void WindowBackendContract::TearDown()
{
    // The window goes before its form, the form before its application.
    backend_->StopAnswering();
    backend_->Close();
    form_.reset();
    backend_.reset();
}

TMainForm& WindowBackendContract::OpenWindow(ui::IApplication& application, std::optional<std::string> parameterText)
{
    TMainForm& form = CreateOn(application, std::move(parameterText));
    backend_->Open(form);
    return form;
}

void WindowBackendContract::LoadThroughTheDialog(const std::vector<std::uint8_t>& firmware)
{
    const auto file = std::filesystem::path(runtime_.Path()) / "fw.yfs";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(firmware.data()), static_cast<std::streamsize>(firmware.size()));
    std::vector<std::string> boxes;
    backend_->AnswerEveryBox(boxes);
    backend_->AnswerNextFileDialog(file.string());
    backend_->Click(form_->BitBtn1);
    backend_->StopAnswering();
    EXPECT_EQ(boxes, std::vector<std::string>{}) << "no box during the load";
    ASSERT_TRUE(backend_->Enabled(form_->BitBtn2)) << "Start usable after the load";
}

namespace {

// The window before a firmware is loaded: the controls where the form puts them, with their
// captions and states, and the notice in the log.
TEST_P(WindowBackendContract, TheControlsStandWhereTheFormPutsThem)
{
    TMainForm& form = OpenWindow(app_);
    backend_->Photograph("file-mode");
    EXPECT_EQ(backend_->WindowTitle(), "Yova Flash YFS3 Utility v5.04f 2005/07/28");
    EXPECT_EQ(backend_->ClientWidth(), 386);
    EXPECT_EQ(backend_->ClientHeight(), 554);

    struct Case {
        const ui::TControl* Control;
        IWindowBackend::SPlace Place;
        const char* Text;
    };
    const Case cases[] = {
        {&form.GroupBox1, {0, 0, 386, 80}, "Selected Source : "},
        {&form.SelDevice, {16, 31, 353, 24}, nullptr},
        {&form.Panel2, {0, 80, 386, 113}, nullptr},
        {&form.GroupBox2, {0, 0, 386, 113}, "Selected File : "},
        {&form.Edit1, {16, 20, 350, 24}, ""},
        {&form.BitBtn1, {18, 59, 135, 38}, "&Load YFS/CVT"},
        {&form.check_verify, {184, 72, 65, 17}, "Verify"},
        {&form.Label1, {280, 56, 74, 16}, "CheckSum"},
        {&form.Edit2, {288, 72, 57, 28}, ""},
        {&form.Panel1, {0, 193, 386, 64}, nullptr},
        {&form.BitBtn2, {57, 18, 92, 31}, "&Start"},
        {&form.BitBtn4, {226, 18, 93, 31}, "&Exit"},
        {&form.ListBox1, {0, 257, 386, 276}, nullptr},
        {&form.StatusBar1, {0, 533, 386, 20}, "YOVA    DVD-RW YD-1608  "},
        {&form.ProgressBar1, {256, 2, 129, 16}, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backend_->Place(*c.Control), c.Place) << c.Control->Name();
        if (c.Text != nullptr) {
            EXPECT_EQ(backend_->Text(*c.Control), c.Text) << c.Control->Name();
        }
    }
    EXPECT_FALSE(backend_->Visible(form.Edit1)) << "no firmware named yet";
    EXPECT_TRUE(backend_->Checked(form.check_verify));
    EXPECT_FALSE(backend_->Enabled(form.BitBtn2));
    EXPECT_TRUE(backend_->Enabled(form.SelDevice));
    EXPECT_EQ(backend_->SelectedRow(form.SelDevice), 0);

    const std::vector<std::string> log = backend_->LogRows(form.ListBox1);
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2], " until it prompts you to do so.");

    EXPECT_EQ(backend_->ProgressRange(form.ProgressBar1), std::make_pair(0, 65536));
    form.ProgressBar1.SetPosition(32768);
    EXPECT_EQ(backend_->ProgressPosition(form.ProgressBar1), 32768);
}

TEST_P(WindowBackendContract, LoadThroughTheFileDialogMakesTheWindowReady)
{
    AddDrive().VendorHardwareId = "A3";
    StartTransport();
    TMainForm& form = OpenWindow(backend_->Application());
    ASSERT_FALSE(backend_->Enabled(form.BitBtn2));

    ASSERT_NO_FATAL_FAILURE(LoadThroughTheDialog(IdentityContainer()));
    EXPECT_EQ(backend_->Text(form.Edit1), "YOVA    DVD-RW YD-1608   1.08 051201");
    EXPECT_TRUE(backend_->Visible(form.Edit1));
    EXPECT_EQ(backend_->Text(form.Edit2).size(), 4u);
    backend_->Photograph("loaded");
}

TEST_P(WindowBackendContract, UpdaterModeWindowIsLower)
{
    TMainForm& form = OpenWindow(app_, "[Main]\r\nUpdater=1");
    backend_->Photograph("updater-mode");
    EXPECT_EQ(backend_->ClientHeight(), 554 - 113);
    EXPECT_FALSE(backend_->Visible(form.Panel2));
    EXPECT_EQ(backend_->Place(form.Panel1).Top, 80);
}

TEST_P(WindowBackendContract, ChoosingADriveShowsItInTheStatusBar)
{
    AddDrive("DVD-RW YD-1608");
    AddDrive("DVD-RW YD-1700");
    TMainForm& form = OpenWindow(app_);
    EXPECT_EQ(backend_->Text(form.StatusBar1), "YOVA    DVD-RW YD-1608  ");
    // The user picks the second drive: its model name goes to the panel.
    backend_->ChooseRow(form.SelDevice, 1);
    EXPECT_EQ(form.SelDevice.ItemIndex(), 1);
    EXPECT_EQ(backend_->Text(form.StatusBar1), "YOVA    DVD-RW YD-1700  ");
}

// The close button does nothing while the window is disabled, as during an update run, and
// closes it once enabled again.
TEST_P(WindowBackendContract, ADisabledWindowCannotBeClosed)
{
    TMainForm& form = OpenWindow(app_);
    int closed = 0;
    backend_->SetOnClose([&closed] { ++closed; });
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        form.SetEnabled(enabled);
        EXPECT_EQ(backend_->WindowEnabled(), enabled);
        backend_->PostClose();
        backend_->Pump();
        EXPECT_EQ(backend_->WindowVisible(), !enabled);
        EXPECT_EQ(closed, enabled ? 1 : 0);
    }
}

// An exception that escapes the Start button's run leaves the window it locked usable again.
TEST_P(WindowBackendContract, AnExceptionEscapingTheRunUnlocksTheWindow)
{
    sim::TSimDrive& drive = AddDrive();
    drive.VendorHardwareId = "A3";
    drive.DiscInTray = false;
    drive.VendorHandler = [](const std::uint8_t* cdb, std::uint8_t*, std::uint32_t,
                             sim::EDataDirection) -> std::optional<sim::SCommandOutcome> {
        if (cdb[0] == 0x5A && cdb[5] == 0xA0) throw std::runtime_error("no reply buffer");
        return std::nullopt;
    };
    StartTransport();
    TMainForm& form = OpenWindow(backend_->Application());
    ASSERT_NO_FATAL_FAILURE(LoadThroughTheDialog(IdentityContainer({}, true, {}, 1, 4, 65534)));

    // The handler as the window's dispatch runs it; what escapes it goes to the exception box,
    // which each window system's own tests show.
    EXPECT_THROW(form.BitBtn2Click(), std::runtime_error);
    backend_->Pump();
    EXPECT_EQ(form.LastRun.Outcome, EUpdateOutcome::Running);
    EXPECT_TRUE(backend_->WindowEnabled());
    for (const ui::TControl* control : {static_cast<const ui::TControl*>(&form.BitBtn1),
                                        static_cast<const ui::TControl*>(&form.BitBtn2),
                                        static_cast<const ui::TControl*>(&form.BitBtn4)})
        EXPECT_TRUE(backend_->Enabled(*control)) << control->Name();
}

// What an update run in the window left behind.
struct SRunSeen {
    std::vector<std::string> Log;
    std::vector<std::string> Boxes;
    std::vector<int> WritesPerDrive;
    bool Silent = false;
    bool Verify = false;
    int Selected = -1;
    bool Visible = false;
    bool operator==(const SRunSeen&) const = default;
};

void PrintTo(const SRunSeen& seen, std::ostream* out)
{
    *out << "log:";
    for (const auto& line : seen.Log) *out << " [" << line << "]";
    *out << " boxes:";
    for (const auto& box : seen.Boxes) *out << " [" << box << "]";
    *out << " writes:";
    for (const int n : seen.WritesPerDrive) *out << " " << n;
    *out << " silent " << seen.Silent << " verify " << seen.Verify << " selected " << seen.Selected << " visible "
         << seen.Visible;
}

// Every user input of the window, used in the middle of an update run: the menu items, Verify, the
// drive selector, Load, Start, Exit and the close button. They are posted as the window system
// delivers them and dispatched by the run's own pump; the window is disabled, so none of them
// reaches a handler, and the run ends exactly as the same run without them.
TEST_P(WindowBackendContract, InputDuringAnUpdateRunDoesNothing)
{
    std::vector<int> writes(2, 0);
    std::function<void()> midRun;
    std::vector<sim::TSimDrive*> drives;
    for (int i = 0; i < 2; ++i) {
        sim::TSimDrive& drive = AddDrive();
        drive.VendorHardwareId = "A3";
        drive.DiscInTray = false;
        std::array<bool, 13> items{};
        items[11] = true;  // the checksum page, which the verification reads
        drive.CapabilityItems = items;
        drive.VendorHandler = [&writes, &midRun, i](const std::uint8_t* cdb, std::uint8_t*, std::uint32_t,
                                                    sim::EDataDirection) -> std::optional<sim::SCommandOutcome> {
            if (cdb[0] != 0x5A || cdb[2] != 0x38 || cdb[3] != 'Y' || cdb[4] != 'O') return std::nullopt;
            if (cdb[5] == 0xA0 && ++writes[static_cast<std::size_t>(i)] == 1 && midRun) {
                const std::function<void()> once = std::exchange(midRun, nullptr);
                once();
            }
            return sim::SCommandOutcome{};
        };
        drives.push_back(&drive);
    }
    StartTransport();
    TCountingRestarter restarter;
    platform::TScopedRestarter useRestarter(restarter);
    TMainForm& form = OpenWindow(backend_->Application());
    ASSERT_NO_FATAL_FAILURE(LoadThroughTheDialog(IdentityContainer({}, true, {}, 1, 4, 65534)));
    ASSERT_EQ(form.SelDevice.Items().size(), 2u);
    ASSERT_TRUE(form.Verify);
    for (sim::TSimDrive* drive : drives) drive->FirmwareChecksum = form.ImageCheckSum;

    // Every box the run (or a click) opens is answered, No to the restart, and written down; a
    // file dialog is cancelled.
    std::vector<std::string> boxes;
    backend_->AnswerEveryBox(boxes);

    auto run = [&] {
        boxes.clear();
        std::fill(writes.begin(), writes.end(), 0);
        backend_->Click(form.BitBtn2);
        SRunSeen seen;
        seen.Log = form.ListBox1.Items();
        seen.Boxes = boxes;
        seen.WritesPerDrive = writes;
        seen.Silent = form.Silent;
        seen.Verify = form.Verify;
        seen.Selected = form.SelDevice.ItemIndex();
        seen.Visible = backend_->WindowVisible();
        return seen;
    };
    const SRunSeen plain = run();
    ASSERT_EQ(plain.Boxes, std::vector<std::string>{"After flashing, the system must be restarted.\nClick Yes to reboot "
                                                    "your system."});
    ASSERT_GT(plain.WritesPerDrive[0], 0);
    ASSERT_EQ(plain.WritesPerDrive[1], 0);
    ASSERT_FALSE(plain.Log.empty());
    ASSERT_EQ(plain.Log.back(), "All Complete!");
    ASSERT_EQ(backend_->LogRows(form.ListBox1), plain.Log) << "the native log shows what the form's log holds";

    // The same run, with every input used once the first write has gone to the drive.
    int posted = 0;
    bool dispatched = false;
    midRun = [&] {
        EXPECT_FALSE(backend_->WindowEnabled()) << "the window is locked while the run goes on";
        posted += backend_->PostMenuClicks();
        for (const ui::TControl* control : {static_cast<const ui::TControl*>(&form.check_verify),
                                            static_cast<const ui::TControl*>(&form.BitBtn1),
                                            static_cast<const ui::TControl*>(&form.BitBtn2),
                                            static_cast<const ui::TControl*>(&form.BitBtn4)}) {
            backend_->PostClick(*control);
            ++posted;
        }
        backend_->PostNextDrive(form.SelDevice);
        backend_->PostClose();
        const std::unique_ptr<IPostedMark> mark = backend_->PostMark();
        // The run's own pump dispatches them: it processes messages at most every few
        // milliseconds, so it is called until it has (two seconds at most, for a failure).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!mark->Reached() && std::chrono::steady_clock::now() < giveUp) backend_->Application().ProcessMessages();
        dispatched = mark->Reached();
    };
    const SRunSeen clicked = run();
    EXPECT_TRUE(dispatched) << "the clicks were dispatched during the run";
    EXPECT_EQ(posted, 22);
    EXPECT_EQ(clicked, plain);
    EXPECT_TRUE(backend_->WindowEnabled()) << "unlocked after the run";
    EXPECT_EQ(backend_->SelectedRow(form.SelDevice), 0) << "the selector as the form has it";
    EXPECT_EQ(restarter.Restarts, 0);

    // Once the run is over, the same input works again.
    backend_->PostClick(form.check_verify);
    backend_->Pump();
    EXPECT_FALSE(form.Verify);
    EXPECT_FALSE(backend_->Checked(form.check_verify));
}

}  // namespace
}  // namespace yfs::test
