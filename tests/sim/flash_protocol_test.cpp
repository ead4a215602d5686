// SPDX-License-Identifier: MIT
// Each flash protocol as a strict drive: the command blocks of a good download, written out byte
// by byte, land in the flash at the commit; each broken block is refused with ILLEGAL REQUEST and
// leaves the old firmware; a download cut short leaves it too.

#include <numeric>

#include "sim/sim_drive_fixture.h"

namespace yfs::test {
namespace {

using sim::EDataDirection;
constexpr auto In = EDataDirection::In;
constexpr auto Out = EDataDirection::Out;
constexpr auto None = EDataDirection::None;

std::uint16_t Sum(const std::vector<std::uint8_t>& bytes)
{
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// ---- MTK (types 1, 3, 5) and MTK3 (type 4): counted writes, bank by bank ----

// Bank 0 carries 65 534 bytes, bank 1 40 002; the commit says E2h, 00h 80h, header checksum.
std::vector<SStep> MtkDownload(std::uint8_t commitByte, std::uint16_t headerSum)
{
    const auto hi = static_cast<std::uint8_t>(headerSum >> 8), lo = static_cast<std::uint8_t>(headerSum);
    return {
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, In, 65535, 0},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00}, Out, 65534, 0},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x9C, 0x42, 0x00, 0x00}, Out, 40002, 65536},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, commitByte, 0xE2, 0x00, 0x80, hi, lo}, Out, 128, 0},
    };
}

constexpr std::uint32_t MtkFlashSize = 0x20000;

// What the MTK download leaves in a 128 KiB flash: the bytes sent, zeros wherever nothing was.
std::vector<std::uint8_t> MtkExpectedFlash(const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> flash(MtkFlashSize, 0);
    std::copy(image.begin(), image.begin() + 65534, flash.begin());
    std::copy(image.begin() + 65536, image.begin() + 65536 + 40002, flash.begin() + 65536);
    return flash;
}

TEST_F(TSimDriveFixture, MtkQueryAnswersAllItsBytes)
{
    MakeDrive("1", MtkFlashSize, {});
    std::vector<std::uint8_t> reply(65536, 0xEE);
    EXPECT_TRUE(Send({0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0, 0, 0, 0, 0, 0}, In, reply.data(), 65535).Good);
    EXPECT_EQ(reply[0], 'Y');
    EXPECT_EQ(reply[65534], 0x00);
    EXPECT_EQ(reply[65535], 0xEE);  // one byte short of the buffer: untouched
    EXPECT_FALSE(Send({0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0, 0, 0, 0, 0, 0}, In, reply.data(), 65536).Good);
}

TEST_F(TSimDriveFixture, MtkDriveRefusesBrokenBlocks)
{
    const auto image = PatternImage(65536 + 40002);
    const std::vector<SBreak> breaks = {
        {"signature YP", 1, 4, 'P'},
        {"function A1h", 1, 5, 0xA1},
        {"write byte 6 not 05h", 1, 6, 0x04},
        {"bank 1 first", 1, 7, 0x01},
        {"odd count", 1, 9, 0xFD, -1},
        {"count above the data", 1, 9, 0xFE, -2},
        {"byte 10 set", 2, 10, 0x01},
        {"second bank numbered 2", 2, 7, 0x02},
        {"commit counts one bank", 3, 7, 0xE1},
        {"commit with the MTK3 byte", 3, 6, 0x05},
        {"commit without its 128 bytes", 3, -1, 0, -64},
        {"commit with other bytes than the image's first", 3, -1, 0, 0, {0x05, 0x24, 0x00}, 128},
        {"another family's block", 1, 0, 0xFD, 0, {0x05, 0x20, 0x00}},
    };
    ExpectBreaksRefused("1", MtkFlashSize, MtkDownload(0x04, 0), image, breaks);
}

TEST_F(TSimDriveFixture, MtkCommitChecksTheHeaderChecksumWhereConfigured)
{
    const auto image = PatternImage(65536 + 40002);
    const std::uint16_t right = Sum(MtkExpectedFlash(image));
    for (bool check : {true, false}) {
        drive_ = sim::TSimDrive();
        MakeDrive("1", MtkFlashSize, {});
        drive_.Protocol()->CheckImageSum = check;
        const auto outcomes = Run(MtkDownload(0x04, static_cast<std::uint16_t>(right + 1)), image);
        EXPECT_EQ(outcomes.back().Good, !check);
    }
}

TEST_F(TSimDriveFixture, Mtk3DriveRefusesTheMtkCommit)
{
    const auto image = PatternImage(65536 + 40002);
    const std::vector<SBreak> breaks = {{"MTK commit 04h", 3, 6, 0x04}, {"bank count E3h", 3, 7, 0xE3}};
    ExpectBreaksRefused("4", MtkFlashSize, MtkDownload(0x05, 0), image, breaks);
}

// ---- MTK6 (type 7): two 32 KiB halves per bank ----

std::vector<SStep> Mtk6Download(std::uint16_t headerSum = 0)
{
    const auto hi = static_cast<std::uint8_t>(headerSum >> 8), lo = static_cast<std::uint8_t>(headerSum);
    return {
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, In, 65535, 0},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, Out, 32768, 0},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, Out, 32768, 32768},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, Out, 32768, 65536},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x80, 0x00, 0x00, 0x00}, Out, 32768, 98304},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x04, 0xE2, 0x00, 0x80, hi, lo}, Out, 128, 0},
    };
}

TEST_F(TSimDriveFixture, Mtk6DriveRefusesBrokenBlocks)
{
    const auto image = PatternImage(131072);
    const std::vector<SBreak> breaks = {
        {"second half first", 1, 8, 0x80},
        {"offset 4000h", 2, 8, 0x40},
        {"a half of 32 766 bytes", 2, -1, 0, -2},
        {"bank 1 skipped", 3, 7, 0x02},
        {"MTK3 commit 05h", 5, 6, 0x05},
        {"commit counts one bank", 5, 7, 0xE1},
    };
    ExpectBreaksRefused("7", 131072, Mtk6Download(), image, breaks);
}

// ---- MTK5 (type 6): WRITE BUFFER, bank 1 first ----

std::vector<SStep> Mtk5Download()
{
    std::vector<SStep> steps;
    for (std::uint8_t bank : {1, 0}) {
        for (std::uint8_t piece = 0; piece < 8; ++piece)
            steps.push_back({{0x3B, 0x06, 0x00, bank, static_cast<std::uint8_t>(piece * 0x20), 0x00, 0x00, 0x20, 0x00,
                              0x00, 0x00, 0x00},
                             Out, 8192, bank * 65536u + piece * 8192u});
        steps.push_back({{0x3B, 0x07, 0x00, bank, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, None, 0, 0});
    }
    return steps;
}

TEST_F(TSimDriveFixture, Mtk5DriveRefusesBrokenBlocks)
{
    const auto image = PatternImage(131072);
    const std::vector<SBreak> breaks = {
        {"mode 05h", 0, 1, 0x05},
        {"buffer ID 1", 0, 2, 0x01},
        {"bank 0 first", 0, 3, 0x00},
        {"piece 2 before piece 1", 1, 4, 0x40},
        {"offset off the piece grid", 1, 5, 0x10},
        {"length 1000h", 1, 7, 0x10},
        {"data shorter than the length", 1, -1, 0, -1},
        {"save at an offset inside the bank", 8, 4, 0x20},
        {"save of bank 1 names bank 0", 8, 3, 0x00},
        {"save with a length", 17, 7, 0x20},
    };
    ExpectBreaksRefused("6", 131072, Mtk5Download(), image, breaks);
}

// ---- ALI (type 2): 16 KiB blocks with sums ----

// Block 1 all FFh (sum C000h), block 2 all 01h (sum 4000h); the image sum wraps to 0000h.
std::vector<std::uint8_t> AliImage()
{
    std::vector<std::uint8_t> image(32768, 0x01);
    std::fill(image.begin(), image.begin() + 16384, 0xFF);
    return image;
}

std::vector<SStep> AliDownload()
{
    return {
        {{0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0xC0, 0x00, 0x00, 0x00, 0x01, 0x02}, Out, 16384, 0},
        {{0xFD, 0x07, 0x44, 0x45, 0x5A, 0x41, 0x40, 0x00, 0x00, 0x00, 0x02, 0x02}, Out, 16384, 16384},
    };
}

TEST_F(TSimDriveFixture, AliDriveRefusesBrokenBlocks)
{
    const std::vector<SBreak> breaks = {
        {"opcode FCh", 0, 0, 0xFC, 0, {0x05, 0x20, 0x00}},
        {"byte 1 not 07h", 0, 1, 0x06},
        {"DEZB", 0, 5, 0x42},
        {"block sum off by one", 0, 7, 0x01},
        {"image sum differs between blocks", 1, 9, 0x01},
        {"block 2 first", 0, 10, 0x02},
        {"count changes", 1, 11, 0x03},
        {"short block", 1, -1, 0, -2},
        {"an MTK block", 0, 0, 0x5A},
    };
    ExpectBreaksRefused("2", 32768, AliDownload(), AliImage(), breaks);
}

TEST_F(TSimDriveFixture, AliLastBlockIsRefusedWhenTheImageSumIsWrong)
{
    auto steps = AliDownload();
    steps[0].Block[9] = 0x01;  // both blocks say image sum 0001h; the flash would sum to 0000h
    steps[1].Block[9] = 0x01;
    const std::vector<SBreak> wrongSum = {{"image sum 0001h", 1, 9, 0x01}};
    ExpectBreaksRefused("2", 32768, steps, AliImage(), wrongSum);
}

// ---- CVT: 16 KiB blocks, words low byte first and twice ----

std::vector<SStep> CvtDownload()
{
    return {
        {{0xFA, 0x34, 0x12, 0xCD, 0xAB, 0x00, 0x01, 0x34, 0x12, 0xCD, 0xAB, 0x02}, Out, 16384, 0},
        {{0xFA, 0x34, 0x12, 0xCD, 0xAB, 0x01, 0x01, 0x34, 0x12, 0xCD, 0xAB, 0x02}, Out, 16384, 16384},
    };
}

TEST_F(TSimDriveFixture, CvtDriveRefusesBrokenBlocks)
{
    const auto image = PatternImage(32768);
    const std::vector<SBreak> breaks = {
        {"byte 6 not 01h", 0, 6, 0x00},
        {"second word copy differs", 0, 10, 0xAC},
        {"block 1 first", 0, 5, 0x01},
        {"words change", 1, 1, 0x35},
        {"count changes", 1, 11, 0x03},
        {"short block", 1, -1, 0, -16},
    };
    ExpectBreaksRefused("cvt", 32768, CvtDownload(), image, breaks);
}

TEST_F(TSimDriveFixture, CvtBlockOnAnAtapiFlashDriveIsAnUnknownOpcode)
{
    const auto image = PatternImage(32768);
    MakeDrive("1", 32768, {});
    const auto outcomes = Run(CvtDownload(), image);
    EXPECT_FALSE(outcomes[0].Good);
    EXPECT_EQ(outcomes[0].Sense.Asc, 0x20);
    EXPECT_TRUE(drive_.CvtBlocks.empty());
}

// Block numbers and the count travel in one byte: a download of 300 blocks says count 2Ch, and
// its block 2Ch is not the last one while 256 more blocks still fit the flash.
TEST_F(TSimDriveFixture, BlockNumbersWrapAtTheByte)
{
    constexpr std::uint32_t Blocks = 300;
    MakeDrive("cvt", Blocks * 16384, {});
    std::vector<std::uint8_t> block(16384, 0x5C);
    for (std::uint32_t i = 0; i < Blocks; ++i) {
        const Cdb cvt = {0xFA, 0x34, 0x12, 0xCD, 0xAB, static_cast<std::uint8_t>(i), 0x01, 0x34, 0x12, 0xCD, 0xAB, 0x2C};
        ASSERT_TRUE(Send(cvt, Out, block.data(), 16384).Good) << i;
        EXPECT_EQ(drive_.Flash()->CommitCount, i + 1 == Blocks ? 1 : 0) << i;
    }
    EXPECT_EQ(drive_.Flash()->Bytes()[Blocks * 16384 - 1], 0x5C);
}

// ---- A good download of every family ----

// The download stays staged until its last command (the MTK commit, the MTK5 save of the last
// bank, the last ALI or CVT block), which writes it into the flash; the drive then is busy.
TEST_F(TSimDriveFixture, DownloadLandsInTheFlashAtItsLastCommand)
{
    struct SCase {
        const char* Type;
        std::uint32_t Size;
        std::vector<SStep> Steps;
        std::vector<std::uint8_t> Image;
        std::vector<std::uint8_t> Flash;  // what the flash then holds
    };
    const auto mtkImage = PatternImage(65536 + 40002);
    const auto image128k = PatternImage(131072);
    const auto image32k = PatternImage(32768);
    const std::uint16_t mtkSum = Sum(MtkExpectedFlash(mtkImage));
    const std::vector<SCase> cases = {
        {"1", MtkFlashSize, MtkDownload(0x04, mtkSum), mtkImage, MtkExpectedFlash(mtkImage)},
        {"3", MtkFlashSize, MtkDownload(0x04, mtkSum), mtkImage, MtkExpectedFlash(mtkImage)},
        {"5", MtkFlashSize, MtkDownload(0x04, mtkSum), mtkImage, MtkExpectedFlash(mtkImage)},
        {"4", MtkFlashSize, MtkDownload(0x05, mtkSum), mtkImage, MtkExpectedFlash(mtkImage)},
        {"7", 131072, Mtk6Download(Sum(image128k)), image128k, image128k},
        {"6", 131072, Mtk5Download(), image128k, image128k},
        {"2", 32768, AliDownload(), AliImage(), AliImage()},
        {"cvt", 32768, CvtDownload(), image32k, image32k},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Type);
        drive_ = sim::TSimDrive();
        const std::vector<std::uint8_t> old(c.Size, 0x11);
        MakeDrive(c.Type, c.Size, old);
        drive_.Protocol()->CheckImageSum = true;  // these commits carry the right sums
        ExpectAllGood(Run({c.Steps.begin(), c.Steps.end() - 1}, c.Image));
        EXPECT_EQ(drive_.Flash()->Bytes(), old);  // staged only
        EXPECT_EQ(drive_.Flash()->CommitCount, 0);
        ExpectAllGood(Run({c.Steps.back()}, c.Image));
        EXPECT_EQ(drive_.Flash()->Bytes(), c.Flash);
        EXPECT_EQ(drive_.Flash()->CommitCount, 1);
        EXPECT_TRUE(drive_.Busy());
    }
    EXPECT_EQ(drive_.CvtBlocks.size(), 2u);  // the CVT drive, last: both blocks
}

// ---- Interrupted downloads ----

TEST_F(TSimDriveFixture, DownloadCutShortLeavesTheOldFirmware)
{
    struct SCase {
        const char* Type;
        std::uint32_t Size;
        std::vector<SStep> Steps;
        std::vector<std::uint8_t> Image;
    };
    const std::vector<SCase> cases = {
        {"1", MtkFlashSize, MtkDownload(0x04, 0), PatternImage(105538)},
        {"7", 131072, Mtk6Download(), PatternImage(131072)},
        {"6", 131072, Mtk5Download(), PatternImage(131072)},
        {"2", 32768, AliDownload(), AliImage()},
        {"cvt", 32768, CvtDownload(), PatternImage(32768)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Type);
        drive_ = sim::TSimDrive();
        const std::vector<std::uint8_t> old(c.Size, 0x11);
        MakeDrive(c.Type, c.Size, old);
        ExpectAllGood(Run({c.Steps.begin(), c.Steps.end() - 1}, c.Image));
        // A new download starts over: its first block does not commit the staged remains.
        ExpectAllGood(Run({c.Steps.begin() + (c.Type == std::string("1") || c.Type == std::string("7") ? 1 : 0),
                           c.Steps.begin() + (c.Type == std::string("1") || c.Type == std::string("7") ? 2 : 1)},
                          c.Image));
        EXPECT_EQ(drive_.Flash()->Bytes(), old);
        EXPECT_FALSE(drive_.Busy());
    }
}

}  // namespace
}  // namespace yfs::test
