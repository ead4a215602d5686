// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"

namespace yfs {
namespace {

using namespace yfs::test;

class CvtFlashTest : public FlashTest {};

TEST_F(CvtFlashTest, BlocksCarryTheTrailerWordsTheIndexAndTheCount)
{
    // 64 blocks: the count includes the 40 bytes of text and trailer the data does not hold.
    const std::vector<std::uint8_t> image = Pattern(64 * 16384);
    ASSERT_EQ(CvtBlockCount(static_cast<std::uint32_t>(image.size())), 64);

    EXPECT_EQ(FlashCvtImage(Context, 0, image, 64, 0x1234, 0xABCD), std::nullopt);

    ASSERT_EQ(Drive.Sent.size(), 66u);
    EXPECT_EQ(Drive.Sent[0].Cdb, TestUnitReady);
    EXPECT_EQ(Drive.Sent[0].Position, 16384);
    EXPECT_EQ(Drive.Sent[6].Cdb, (TCdb{0xFA, 0x34, 0x12, 0xCD, 0xAB, 0x05, 0x01, 0x34, 0x12, 0xCD, 0xAB, 0x40}));
    for (std::size_t i = 0; i < 64; ++i) {
        const SSentCommand& block = Drive.Sent[1 + i];
        EXPECT_EQ(block.Cdb[5], i);
        EXPECT_EQ(block.Position, 32768);
        EXPECT_EQ(block.Data, Slice(image, i * 16384, 16384));
    }
    // The second wait comes after a pause of 20 seconds.
    EXPECT_EQ(Drive.Sent[65].Cdb, TestUnitReady);
    EXPECT_EQ(Drive.Sent[65].TimeMs - Drive.Sent[64].TimeMs, 20000u);
    EXPECT_TRUE(Log().empty());
}

TEST_F(CvtFlashTest, AFailedBlockButTheLastEndsWithItsSense)
{
    struct SCase {
        std::uint8_t FailingBlock;
        SDriveAnswer Answer;
        TFlashResult Result;
        std::size_t Sent;
    };
    const SCase cases[] = {
        {0, Check(0x05, 0x24, 0x00), "Firmware update failure (05:24:00)", 2},
        {1, Check(0x85, 0x24, 0x00), "Firmware update failure (85:24:00)", 3},
        {1, NoAnswer(), "Firmware update failure (00:00:00)", 3},
        {2, Check(0x06, 0x29, 0x00), std::nullopt, 5},  // drives may reset on the last block
        {2, NoAnswer(), std::nullopt, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.FailingBlock);
        Drive.Sent.clear();
        Drive.Answer = [&c](const SSentCommand& s) { return s.Cdb[5] == c.FailingBlock ? c.Answer : Good(); };
        EXPECT_EQ(FlashCvtImage(Context, 0, Pattern(3 * 16384), 3, 0x0102, 0x0304), c.Result);
        EXPECT_EQ(Drive.Sent.size(), c.Sent);
    }
}

TEST_F(CvtFlashTest, BlockCountsTheCommandsCannotCarryAreRefused)
{
    EXPECT_EQ(CvtBlockCount(16343), 0);
    EXPECT_EQ(CvtBlockCount(16344), 1);
    for (const int count : {0, -1, 256}) {
        SCOPED_TRACE(count);
        const std::vector<std::uint8_t> image(static_cast<std::size_t>(std::max(count, 0)) * 16384, 0);
        EXPECT_EQ(FlashCvtImage(Context, 0, image, count, 1, 2), count > 0 ? TooManyBlocksText : NoBlockText);
        EXPECT_TRUE(Drive.Sent.empty());
        EXPECT_EQ(ProgressBar1.Position(), 0);
    }
    EXPECT_EQ(FlashCvtImage(Context, 0, std::vector<std::uint8_t>(255 * 16384, 0), 255, 1, 2), std::nullopt);
    EXPECT_EQ(Drive.Sent[255].Cdb[11], 0xFF);
}

TEST_F(CvtFlashTest, AnImageThatDoesNotFillItsLastBlockIsRefusedBeforeAnyCommand)
{
    // The block count of a file cut short or padded by up to 40 bytes still counts the last
    // block; its bytes are not there, so nothing is sent.
    for (const std::size_t length : {std::size_t{16384 - 40}, std::size_t{2 * 16384 - 1}, std::size_t{8 * 16384 - 20}}) {
        const int blocks = CvtBlockCount(static_cast<std::uint32_t>(length));
        ASSERT_GE(blocks, 1) << length;
        EXPECT_EQ(FlashCvtImage(Context, 0, Pattern(length), blocks, 1, 2), CvtNotWholeBlocksText) << length;
        EXPECT_TRUE(Drive.Sent.empty()) << length;
    }
}

TEST_F(CvtFlashTest, ADriveThatStopsAnsweringIsReported)
{
    Drive.Vanished = true;
    EXPECT_EQ(FlashCvtImage(Context, 0, Pattern(16384), 1, 1, 2), DriveNoLongerAnswersText);
    EXPECT_TRUE(Sent(0xFA).empty());

    // After the blocks: the drive has stopped answering at the second wait.
    Drive.Vanished = false;
    Drive.Sent.clear();
    Drive.ReadyAnswers.push_back(Good());
    Drive.Answer = [this](const SSentCommand&) {
        Drive.Vanished = true;
        return Good();
    };
    EXPECT_EQ(FlashCvtImage(Context, 0, Pattern(16384), 1, 1, 2), DriveNoLongerAnswersText);
    EXPECT_EQ(Sent(0xFA).size(), 1u);
}

}  // namespace
}  // namespace yfs
