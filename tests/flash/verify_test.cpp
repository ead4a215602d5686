// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "drive/drive_control.h"
#include "flash/flash_context.h"
#include "flash/verify.h"
#include "support/sim_transport.h"
#include "ui/scripted_application.h"

namespace yfs {
namespace {

using TCdb = std::array<std::uint8_t, 12>;

// A drive whose flash the MTK read command reads, 256 bytes at a time, as the maker's drives
// answer it; every read it receives is recorded.
class VerifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drive_ = &Sim.PassThrough.AddDrive(2);
        drive_->DiscInTray = true;
        drive_->VendorHandler = [this](const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                       sim::EDataDirection direction) -> std::optional<sim::SCommandOutcome> {
            const bool read = cdb[0] == 0x5A && cdb[2] == 0x38 && cdb[3] == 'Y' && cdb[4] == 'O' && cdb[5] == 0x11;
            if (!read || direction != sim::EDataDirection::In || length != 256) return std::nullopt;
            TCdb copy;
            std::memcpy(copy.data(), cdb, 12);
            Reads.push_back(copy);
            if (FailingRead == static_cast<int>(Reads.size())) return sim::SCommandOutcome{false, {0x05, 0x24, 0x00}};
            const std::size_t address = std::size_t{cdb[9]} * 65536 + (std::size_t{cdb[6]} << 8) + cdb[7];
            for (std::size_t i = 0; i < 256; ++i) data[i] = address + i < Flash.size() ? Flash[address + i] : 0;
            return sim::SCommandOutcome{};
        };
        Sim.StartBuiltIn();
        ProgressBar1.Max = 65536;
    }

    // An image of `length` bytes, flashed into the drive as it is.
    void Load(std::size_t length)
    {
        Firmware.FirmwareData.resize(length);
        for (std::size_t i = 0; i < length; ++i) Firmware.FirmwareData[i] = static_cast<std::uint8_t>(i * 7 + 1);
        Firmware.FirmwareDataLength = static_cast<std::uint32_t>(length);
        Flash = Firmware.FirmwareData;
    }

    bool Verify(std::uint16_t expected = 0)
    {
        SFlashContext context{App, ListBox1, ProgressBar1, {}, nullptr, Silent, Firmware};
        return VerifyFlash(context, 0, expected);
    }

    // Every position the progress bar takes during a verification that must succeed.
    std::vector<int> BarPositionsDuringAVerify()
    {
        std::vector<int> positions;
        struct TRecorder final : ui::IControlObserver {
            std::vector<int>* Out;
            ui::TProgressBar* Bar;
            void ControlChanged(ui::TControl&) override { Out->push_back(Bar->Position()); }
        } recorder;
        recorder.Out = &positions;
        recorder.Bar = &ProgressBar1;
        ProgressBar1.SetObserver(&recorder);
        EXPECT_TRUE(Verify());
        ProgressBar1.SetObserver(nullptr);
        return positions;
    }

    std::vector<std::string> ErrorBoxes() const
    {
        std::vector<std::string> texts;
        for (const auto& box : App.Boxes) texts.push_back(box.Caption + ": " + box.Text);
        return texts;
    }

    test::TSimTransport Sim;
    sim::TSimDrive* drive_ = nullptr;
    std::vector<std::uint8_t> Flash;
    std::vector<TCdb> Reads;
    int FailingRead = 0;
    ui::TScriptedApplication App;
    ui::TListBox ListBox1{"ListBox1", nullptr};
    ui::TProgressBar ProgressBar1{"ProgressBar1", nullptr};
    SLoadedFirmware Firmware;
    bool Silent = false;
};

TEST_F(VerifyTest, ReadCommandsCoverTheImageRoundedUpTo256Bytes)
{
    struct SCase {
        std::size_t length;
        std::vector<std::pair<int, int>> firstAndLast;  // (bank, offset) of the first and last read
        std::size_t reads;
    };
    const SCase cases[] = {
        {1000, {{0, 0}, {0, 768}}, 4},
        {70000, {{0, 0}, {1, 4352}}, 256 + 18},
        {65536, {{0, 0}, {0, 65280}}, 256},
    };
    for (const SCase& c : cases) {
        Reads.clear();
        Load(c.length);
        EXPECT_TRUE(Verify()) << c.length;
        ASSERT_EQ(Reads.size(), c.reads) << c.length;
        // 5A 00 38 "YO" 11, offset high and low, 00, bank, 00 00.
        const TCdb first{0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        EXPECT_EQ(Reads.front(), first);
        const auto [bank, offset] = c.firstAndLast[1];
        const TCdb last{0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, static_cast<std::uint8_t>(offset >> 8), 0x00, 0x00,
                        static_cast<std::uint8_t>(bank), 0x00, 0x00};
        EXPECT_EQ(Reads.back(), last) << c.length;
    }
    // Bank 1 of the 70 000-byte image starts again at offset 0.
    EXPECT_EQ(Reads[256][9], 0x01);
    EXPECT_EQ(Reads[256][6], 0x00);
    EXPECT_EQ(Reads[255][6], 0xFF);
}

TEST_F(VerifyTest, ReadBackComparesOutsideReservedRangesOnly)
{
    Load(70000);
    Firmware.CurrentFirmware.ReserveBlocks = {{0x100, 0x10}, {69990, 500}};  // the second reaches past the end
    for (const auto& block : Firmware.CurrentFirmware.ReserveBlocks)
        for (std::size_t i = block.Address; i < block.Address + block.Length && i < Firmware.FirmwareData.size(); ++i)
            Firmware.FirmwareData[i] = 0;  // as the summary cleared them

    // The drive keeps its own bytes in its reserved ranges: no difference is reported.
    EXPECT_TRUE(Verify());
    EXPECT_EQ(ListBox1.Items(), (std::vector<std::string>{"Read ROM Data", "Checksum verifying", "Verification finished"}));
    EXPECT_TRUE(App.Boxes.empty());

    // One byte outside them differs.
    Flash[0x200] ^= 0x01;
    ListBox1.ClearItems();
    EXPECT_FALSE(Verify());
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"Error: Flash Verify Error!"});
    EXPECT_EQ(ListBox1.Items(), (std::vector<std::string>{"Read ROM Data", "Checksum verifying"}));
}

TEST_F(VerifyTest, ReadBackComparesEveryByteOfTheImageUpToItsLast)
{
    // One differing byte at each end of the image and of its first bank.
    for (const std::size_t at : {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{69999}}) {
        SCOPED_TRACE(at);
        Load(70000);
        Flash[at] ^= 0x80;
        App.Boxes.clear();
        EXPECT_FALSE(Verify());
        EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"Error: Flash Verify Error!"});
    }
    // What the drive holds past the image's end is not compared.
    Load(70000);
    Flash.resize(70000 + 256, 0xEE);
    App.Boxes.clear();
    EXPECT_TRUE(Verify());
    EXPECT_TRUE(App.Boxes.empty());
}

TEST_F(VerifyTest, AFailedReadIsAVerifyErrorEvenWhenTheImageHoldsZerosThere)
{
    Load(4096);
    std::fill(Firmware.FirmwareData.begin() + 512, Firmware.FirmwareData.begin() + 768, std::uint8_t{0});
    Flash = Firmware.FirmwareData;
    FailingRead = 3;  // the piece at offset 512, whose image bytes are all zero
    EXPECT_FALSE(Verify());
    EXPECT_EQ(Reads.size(), 3u);  // the first failure ends the reading
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"Error: Flash Verify Error!"});
}

TEST_F(VerifyTest, ProgressOfReadingAndComparing)
{
    Load(65536 + 256);
    ProgressBar1.SetPosition(65536 - 256);
    const std::vector<int> positions = BarPositionsDuringAVerify();
    // Reading: +256 per piece; a piece that finds the bar at Max sets 256.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions[0], 65536);
    EXPECT_EQ(positions[1], 256);
    // Comparing starts at 0, reaches Max after 65 536 bytes, and the next byte sets 0 first.
    const auto zero = std::find(positions.begin() + 2, positions.end(), 0);
    ASSERT_NE(zero, positions.end());
    const std::vector<int> tail(positions.end() - 3, positions.end());
    EXPECT_EQ(tail, (std::vector<int>{65536, 0, 256}));
    EXPECT_GT(App.Pumps, 65536 + 256);  // once per compared byte and per read
}

TEST_F(VerifyTest, ComparingStartsAtZeroWhereverTheReadingLeftTheBar)
{
    // Four reads leave the bar at 1024, short of Max: the comparison starts again from 0.
    Load(1000);
    ProgressBar1.SetPosition(0);
    const std::vector<int> positions = BarPositionsDuringAVerify();
    EXPECT_EQ(positions, (std::vector<int>{256, 512, 768, 1024, 0, 256, 512, 768}));
}

TEST_F(VerifyTest, ChecksumPageOfADriveWithCapabilityEleven)
{
    Load(70000);
    std::array<bool, 13> items{};
    items[11] = true;
    drive_->CapabilityItems = items;
    drive_->FirmwareChecksum = 0xBEEF;
    Silent = true;
    EXPECT_TRUE(Verify(0xBEEF));
    EXPECT_TRUE(Reads.empty());  // never read back
    EXPECT_EQ(ListBox1.Items(), std::vector<std::string>{"Verification finished"});  // silent mode too
    EXPECT_FALSE(Verify(0xBEEE));
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"Error: Flash Verify Error!"});

    // Without the signature the page is not readable.
    drive_->FirmwareChecksum.reset();
    App.Boxes.clear();
    EXPECT_FALSE(Verify(0xBEEF));
    EXPECT_EQ(ErrorBoxes(), std::vector<std::string>{"Error: Flash Verify Error!"});
    EXPECT_TRUE(Reads.empty());
}

TEST_F(VerifyTest, SilentReadBackShowsNoLines)
{
    Load(1000);
    Silent = true;
    EXPECT_TRUE(Verify());
    EXPECT_TRUE(ListBox1.Items().empty());
}

}  // namespace
}  // namespace yfs
