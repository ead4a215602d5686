// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/drive_control.h"
#include "drive/drive_wait.h"
#include "support/sim_transport.h"
#include "ui/controls.h"

namespace yfs {
namespace {

// Records every text panel 0 of the status bar shows.
class TPanelRecorder final : public ui::IControlObserver {
public:
    explicit TPanelRecorder(ui::TStatusBar& bar) : bar_(bar) { bar_.SetObserver(this); }
    ~TPanelRecorder() override { bar_.SetObserver(nullptr); }
    void ControlChanged(ui::TControl&) override { Texts.push_back(bar_.Panels()[0].Text); }
    std::vector<std::string> Texts;

private:
    ui::TStatusBar& bar_;
};

class DriveWaitTest : public ::testing::Test {
protected:
    sim::TSimDrive& AddDrive()
    {
        sim::TSimDrive& drive = Sim.PassThrough.AddDrive(2 + count_++);
        drive.DiscInTray = true;
        return drive;
    }
    test::TSimTransport Sim;
    int count_ = 0;
};

TEST_F(DriveWaitTest, ReadyNoMediumAndBecomingReady)
{
    sim::TSimDrive& empty = AddDrive();
    empty.DiscInTray = false;
    sim::TSimDrive& spinning = AddDrive();
    spinning.BecomingReadyCount = 3;
    Sim.StartBuiltIn();

    // An empty, closed tray ends the wait after the first test.
    auto start = Sim.Clock.NowMs();
    EXPECT_EQ(WaitDriveReady(0, {}), EDriveWait::NoMedium);
    EXPECT_EQ(Sim.Clock.NowMs(), start);
    EXPECT_EQ(empty.CommandCount(0x00), 1);
    EXPECT_EQ(AtapiTransport().LastSense().Asc, 0x3A);

    // Becoming ready three times: four tests and three pauses of 200 ms.
    start = Sim.Clock.NowMs();
    EXPECT_EQ(WaitDriveReady(1, {}), EDriveWait::Ready);
    EXPECT_EQ(spinning.CommandCount(0x00), 4);
    EXPECT_EQ(Sim.Clock.NowMs() - start, 600u);
}

TEST_F(DriveWaitTest, LongWaitShowsElapsedSecondsAndOnlyRepaints)
{
    sim::TSimDrive& slow = AddDrive();
    slow.BecomingReadyCount = 12;  // twelve pauses: 2.4 seconds
    Sim.StartBuiltIn();
    ui::TStatusBar bar("StatusBar1", nullptr);
    bar.AddPanel(100);
    bar.SetPanelText(0, "YOVA    DVD-RW YD-1608  ");
    int repaints = 0;
    TPanelRecorder recorder(bar);

    EXPECT_EQ(WaitDriveReady(0, {&bar, [&] { ++repaints; }}), EDriveWait::Ready);

    // Nothing for the first second, then the seconds, then the text found before.
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.push_back("Waiting for the drive: 1 s");
    for (int i = 0; i < 3; ++i) expected.push_back("Waiting for the drive: 2 s");
    expected.push_back("YOVA    DVD-RW YD-1608  ");
    EXPECT_EQ(recorder.Texts, expected);
    EXPECT_EQ(repaints, 12);  // after every pause
}

TEST_F(DriveWaitTest, OnlyADriveThatGivesNoAnswerForFiveMinutesEndsTheWait)
{
    sim::TSimDrive& busy = AddDrive();
    busy.BecomingReadyCount = 3000;  // ten minutes of NOT READY: an answer each time
    sim::TSimDrive& vanishing = AddDrive();
    Sim.StartBuiltIn();

    auto start = Sim.Clock.NowMs();
    EXPECT_EQ(WaitDriveReady(0, {}), EDriveWait::Ready);
    EXPECT_EQ(Sim.Clock.NowMs() - start, 600000u);

    vanishing.Gone = true;
    start = Sim.Clock.NowMs();
    EXPECT_EQ(WaitDriveReady(1, {}), EDriveWait::NoAnswer);
    EXPECT_EQ(Sim.Clock.NowMs() - start, 300000u);
}

// A drive that keeps reporting NOT READY with a progress word that does not move is waited for,
// and the log hears of it after five minutes and every five minutes after that.
TEST_F(DriveWaitTest, ABusyDriveWithoutProgressIsSaidInTheLogEveryFiveMinutes)
{
    sim::TSimDrive& busy = AddDrive();
    busy.BecomingReadyCount = 3100;  // 620 s of NOT READY
    sim::TSimDrive& brief = AddDrive();
    brief.BecomingReadyCount = 1490;  // 298 s
    Sim.StartBuiltIn();
    std::vector<std::string> log;
    std::vector<std::uint64_t> times;
    SDriveWaitContext context{nullptr, {}, [&](const std::string& line) {
                                  log.push_back(line);
                                  times.push_back(Sim.Clock.NowMs());
                              }};
    const auto start = Sim.Clock.NowMs();
    EXPECT_EQ(WaitDriveReady(0, context), EDriveWait::Ready);
    EXPECT_EQ(log, (std::vector<std::string>{StillBusyText(5), StillBusyText(10)}));
    EXPECT_EQ(times, (std::vector<std::uint64_t>{start + 300000, start + 600000}));

    log.clear();
    EXPECT_EQ(WaitDriveReady(1, context), EDriveWait::Ready);
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace yfs
