// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"
#include "flash/flash_fixture.h"

namespace yfs {
namespace {

using namespace yfs::test;

// Runs AtapiFlashAli against the fixture's drive and checks the commands it sends, the log lines
// and the progress bar. The image goes out in blocks of 16384 bytes, one command each, followed by
// a wait for the drive to report ready. A null result means success; otherwise the result is the
// text for the user. LoadImage has to come before the call, since the procedure takes its data
// from the loaded firmware.
class AliFlashTest : public FlashTest {};

TEST_F(AliFlashTest, FortyThousandBytesWithAZeroTailGoAsTwoBlocks)
{
    // Block 0 all 01h (sum 4000h), block 1 all 02h (sum 8000h), a zero tail of 7 232 bytes.
    std::vector<std::uint8_t> image(40000, 0);
    std::fill(image.begin(), image.begin() + 16384, 0x01);
    std::fill(image.begin() + 16384, image.begin() + 32768, 0x02);
    LoadImage(image);
    ListBox1.AddItem("Flashing the drive...");

    EXPECT_EQ(AtapiFlashAli(Context, 0), std::nullopt);

    // Bytes 6 and 7 hold the block's sum and bytes 8 and 9 the overall sum, high byte first: 4000h
    // + 8000h = C000h. Byte 10 is the block number counted from 1, and byte 11 the number of
    // blocks.
    const std::vector<TCdb> expected = {
        {0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0x40, 0x00, 0xC0, 0x00, 0x01, 0x02},
        {0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0x80, 0x00, 0xC0, 0x00, 0x02, 0x02},
        TestUnitReady,
    };
    EXPECT_EQ(Cdbs(), expected);
    EXPECT_EQ(Drive.Sent[0].Data, Slice(image, 0, 16384));
    EXPECT_EQ(Drive.Sent[1].Data, Slice(image, 16384, 16384));
    EXPECT_EQ(Drive.Sent[0].Direction, EDir::Out);
    // Each block first drops the oldest line.
    const std::vector<std::string> log = {"Please wait for at least one minute!", "Flashing is processing...",
                                          "Flash Bank: 0 Address: 3FFFh", "Flash Bank: 0 Address: 7FFFh"};
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(ListBox1.ItemIndex(), 3);
}

TEST_F(AliFlashTest, SumsProgressAndBanksOverFiveBlocks)
{
    // All FFh: every block sums to C000h, and so do 81 920 bytes (81 920 * 255 mod 65 536).
    LoadImage(std::vector<std::uint8_t>(5 * 16384, 0xFF));
    ListBox1.AddItem("Flashing the drive...");
    ListBox1.AddItem("MTK Type");

    EXPECT_EQ(AtapiFlashAli(Context, 0), std::nullopt);

    const auto blocks = Sent(0xFD);
    ASSERT_EQ(blocks.size(), 5u);
    // The bar shows the position within a 65536-byte bank. Block 4 fills it rather than resetting
    // it to 0, and block 5 starts the next bank at 16384.
    const int positions[] = {16384, 32768, 49152, 65536, 16384};
    for (std::size_t j = 0; j < blocks.size(); ++j) {
        const TCdb cdb = {0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0xC0, 0x00, 0xC0, 0x00, static_cast<std::uint8_t>(j + 1), 0x05};
        EXPECT_EQ(blocks[j].Cdb, cdb);
        EXPECT_EQ(blocks[j].Position, positions[j]);
    }
    // Five lines before the blocks, so five progress lines after them.
    const std::vector<std::string> log = {"Flash Bank: 0 Address: 3FFFh", "Flash Bank: 0 Address: 7FFFh",
                                          "Flash Bank: 0 Address: BFFFh", "Flash Bank: 0 Address: FFFFh",
                                          "Flash Bank: 1 Address: 3FFFh"};
    EXPECT_EQ(Log(), log);
}

TEST_F(AliFlashTest, SixtyFourKilobytesOfFFhSumToC000hPerBlockAndZeroOverall)
{
    LoadImage(std::vector<std::uint8_t>(65536, 0xFF));
    EXPECT_EQ(AtapiFlashAli(Context, 0), std::nullopt);
    const auto blocks = Sent(0xFD);
    ASSERT_EQ(blocks.size(), 4u);
    // 65536 * 255 is a multiple of 65536, so the overall sum is 0 although each block sums to
    // C000h.
    EXPECT_EQ(blocks[3].Cdb, (TCdb{0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0xC0, 0x00, 0x00, 0x00, 0x04, 0x04}));
}

TEST_F(AliFlashTest, FirmwareTheBlocksCannotCarryIsRefusedBeforeAnything)
{
    struct SCase {
        std::size_t Length;
        std::size_t NonZeroAt;  // beyond the length: all zero
        std::string Text;
    };
    // 16383 is one byte short of a block, and 256 blocks do not fit the one-byte count. Two blocks
    // cover 32768 of the 40000 bytes, so a non-zero byte at the first or last position of the tail
    // would be lost.
    const SCase cases[] = {
        {16383, 99999999, NoBlockText},
        {256 * 16384, 99999999, TooManyBlocksText},
        {40000, 39999, UnsentTailText},
        {40000, 32768, UnsentTailText},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Length);
        std::vector<std::uint8_t> image(c.Length, 0);
        if (c.NonZeroAt < c.Length) image[c.NonZeroAt] = 0x01;
        LoadImage(image);
        ListBox1.ClearItems();
        Drive.Sent.clear();
        EXPECT_EQ(AtapiFlashAli(Context, 0), c.Text);
        EXPECT_TRUE(Drive.Sent.empty());
        EXPECT_TRUE(Log().empty());
    }
}

TEST_F(AliFlashTest, TwoHundredFiftyFiveBlocksAreTheMost)
{
    LoadImage(std::vector<std::uint8_t>(255 * 16384, 0));
    EXPECT_EQ(AtapiFlashAli(Context, 0), std::nullopt);
    const auto blocks = Sent(0xFD);
    ASSERT_EQ(blocks.size(), 255u);
    EXPECT_EQ(blocks.back().Cdb[10], 0xFF);
    EXPECT_EQ(blocks.back().Cdb[11], 0xFF);
}

TEST_F(AliFlashTest, AFailedBlockEndsTheFlashWithoutAWait)
{
    LoadImage(std::vector<std::uint8_t>(4 * 16384, 0));
    // Byte 10 counts from 1, so this fails the third of four blocks.
    Drive.Answer = [](const SSentCommand& c) { return c.Cdb[10] == 3 ? Check(0x03, 0x0C, 0x00) : Good(); };

    EXPECT_EQ(AtapiFlashAli(Context, 0), FlashFailedText);

    // The failed block is not repeated and the fourth is not sent.
    EXPECT_EQ(Sent(0xFD).size(), 3u);
    EXPECT_TRUE(Sent(0x00).empty());
    // The progress line is written before its block goes out, so the last line names the block
    // that failed: 3 * 16384 - 1 = BFFFh.
    EXPECT_EQ(Log().back(), "Flash Bank: 0 Address: BFFFh");
}

TEST_F(AliFlashTest, ADriveThatStopsAnsweringAtTheWaitIsReported)
{
    LoadImage(std::vector<std::uint8_t>(16384, 0));
    Drive.Vanished = true;
    const auto start = Clock.NowMs();
    EXPECT_EQ(AtapiFlashAli(Context, 0), DriveNoLongerAnswersText);
    // Sending the block and starting the wait must add no time of their own to the limit.
    EXPECT_EQ(Clock.NowMs() - start, NoAnswerLimitMs);
}

}  // namespace
}  // namespace yfs
