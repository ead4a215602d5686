// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"

namespace yfs {
namespace {

using namespace yfs::test;

// Runs the MTK5 and MTK6 flash procedures against a scripted drive and checks the command blocks,
// payloads, order, progress bar and result. Each test loads a patterned image, may install an
// answer function on the drive, calls the procedure and then reads back the recorded commands. The
// last test sets MTK3 beside them to compare how each one waits for a busy drive. The record of
// sent commands lives in the fixture and grows with every run, so the loops over cases clear it
// before each call.
constexpr TCdb MtkQuery = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

class Mtk6FlashTest : public FlashTest {
protected:
    void Load(std::vector<std::uint8_t> image)
    {
        LoadImage(std::move(image));
        // The value shows up again as the last two bytes of the commit, BEh EFh, high byte first.
        Firmware.CurrentFirmware.HeaderCheckSum = 0xBEEF;
        // Not used by this family: a bank-size layout that MTK would refuse.
        Firmware.CurrentFirmware.MaxBankSize = 65536;
        Firmware.CurrentFirmware.BankSizes = {65535};
    }
};

TEST_F(Mtk6FlashTest, EveryBankGoesInTwoHalvesThenTheCommit)
{
    const std::vector<std::uint8_t> image = Pattern(131072);
    Load(image);

    EXPECT_EQ(AtapiFlashMtk6(Context, 0), std::nullopt);

    // Byte 7 of a write is the bank and bytes 8-9 are the offset of the half inside it, 0000h or
    // 8000h. The commit has function 04h in byte 6, E0h plus the bank count in byte 7 (two banks
    // give E2h), the payload length 0080h and then the checksum.
    const std::vector<TCdb> expected = {
        MtkQuery,
        {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00},
        {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00},
        {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x80, 0x00, 0x00, 0x00},
        {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x04, 0xE2, 0x00, 0x80, 0xBE, 0xEF},
        TestUnitReady,
    };
    ASSERT_EQ(Cdbs(), expected);
    // Index 0 is the query, so write i sits at 1 + i; the four halves follow each other through
    // the image without a gap.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Drive.Sent[1 + i].Data, Slice(image, i * 32768, 32768));
    // The commit sends the first 128 bytes of the image again, which matches the 0080h in its
    // command block.
    EXPECT_EQ(Drive.Sent[5].Data, Slice(image, 0, 128));
    EXPECT_EQ(Firmware.FirmwareData, image);  // no pad bytes
    EXPECT_EQ(Log(), Banner);
    // 16384 is a quarter of the 65536 that a finished MTK or MTK5 run reaches.
    EXPECT_EQ(ProgressBar1.Position(), 16384);
}

TEST_F(Mtk6FlashTest, HalvesPastTheImageEndCarryZeroBytes)
{
    struct SCase {
        std::size_t Length;
        std::size_t Writes;
        std::uint8_t CommitBanks;
    };
    // Banks are rounded up and always sent whole: 70000 bytes need two banks, so four halves and
    // E2h; 100 bytes need one bank, so two halves and E1h. An empty image has no writes, but the
    // query and the commit with E0h still go out.
    for (const SCase& c : {SCase{0, 0, 0xE0}, SCase{70000, 4, 0xE2}, SCase{100, 2, 0xE1}}) {
        SCOPED_TRACE(c.Length);
        Drive.Sent.clear();
        const std::vector<std::uint8_t> image = Pattern(c.Length);
        Load(image);

        EXPECT_EQ(AtapiFlashMtk6(Context, 0), std::nullopt);

        const auto sent = Sent(0x5A);
        // The two extra commands are the query in front and the commit at the end.
        ASSERT_EQ(sent.size(), c.Writes + 2);
        for (std::size_t i = 0; i < c.Writes; ++i) EXPECT_EQ(sent[1 + i].Data, Slice(image, i * 32768, 32768));
        EXPECT_EQ(sent.back().Cdb[7], c.CommitBanks);
        EXPECT_EQ(sent.back().Data, Slice(image, 0, 128));
    }
}

TEST_F(Mtk6FlashTest, AFailedWriteOrARefusedCommitIsAFailure)
{
    struct SCase {
        const char* Name;
        std::function<SDriveAnswer(const SSentCommand&)> Answer;
        TFlashResult Result;
        std::size_t Sent;  // commands, ready tests included
    };
    // A write must succeed, so either an error or no answer ends the flash at that command: the
    // third write is command 4 after the query and two halves. The commit fails the flash only
    // when the drive refuses it; with no answer the ready test still follows and decides, giving 7
    // commands. The query's outcome is ignored.
    const SCase cases[] = {
        {"third write fails", [](const SSentCommand& c) { return c.Cdb[7] == 1 && c.Cdb[8] == 0 ? Check(0x03, 0x0C, 0x00) : Good(); },
         FlashFailedText, 4},
        {"first write gone", [](const SSentCommand& c) { return c.Cdb[5] == 0xA0 ? NoAnswer() : Good(); }, FlashFailedText, 2},
        {"commit refused", [](const SSentCommand& c) { return c.Cdb[6] == 0x04 ? Check(0x05, 0x24, 0x00) : Good(); },
         FlashFailedText, 6},
        {"commit gone", [](const SSentCommand& c) { return c.Cdb[6] == 0x04 ? NoAnswer() : Good(); }, std::nullopt, 7},
        {"query refused", [](const SSentCommand& c) { return c.Cdb[5] == 0xA3 ? Check(0x05, 0x20, 0x00) : Good(); },
         std::nullopt, 7},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drive.Sent.clear();
        Load(Pattern(131072));
        Drive.Answer = c.Answer;
        EXPECT_EQ(AtapiFlashMtk6(Context, 0), c.Result);
        EXPECT_EQ(Drive.Sent.size(), c.Sent);
    }
}

TEST_F(Mtk6FlashTest, MoreBanksThanBankNumbersAreRefused)
{
    // One byte more than 256 banks needs a bank number 256, which does not fit the single bank
    // byte. The check comes before the query, so the drive sees nothing.
    Load(Pattern(256 * 65536 + 1));
    EXPECT_EQ(AtapiFlashMtk6(Context, 0), TooManyBanksText);
    EXPECT_TRUE(Drive.Sent.empty());
}

class Mtk5FlashTest : public FlashTest {};

TEST_F(Mtk5FlashTest, EighteenWriteBufferCommandsBankOneFirst)
{
    // Longer than the two banks MTK5 writes: the bytes from 131072 on must not appear in any
    // command.
    const std::vector<std::uint8_t> image = Pattern(150000);
    LoadImage(image);
    // A leftover position from earlier work; the first piece is expected at 0, so the procedure
    // has to reset the bar itself.
    ProgressBar1.SetPosition(30000);

    EXPECT_EQ(AtapiFlashMtk5(Context, 0), std::nullopt);

    // Bytes 3-5 of WRITE BUFFER are the offset and bytes 6-8 the length, so 01h 20h 00h with 00h
    // 20h 00h is 8192 bytes at 12000h. Each bank takes eight such pieces with mode 06h, then a
    // save with mode 07h that carries no length.
    const std::vector<TCdb> expected = {
        {0x3B, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0x20, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0x40, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0x60, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0x80, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0xA0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0xC0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x01, 0xE0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0x20, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0x40, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0x60, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0x80, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0xA0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x06, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00},
        {0x3B, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        TestUnitReady,
    };
    ASSERT_EQ(Cdbs(), expected);
    for (std::size_t n = 0; n < 18; ++n) {
        const SSentCommand& c = Drive.Sent[n];
        // Nine commands per bank: n = 0 to 8 belong to bank 1, n = 9 to 17 to bank 0, and the
        // ninth of each group is the save.
        const std::size_t bank = n < 9 ? 1 : 0, piece = n % 9;
        if (piece == 8) {
            EXPECT_EQ(c.Direction, EDir::None);
            // Eight pieces of 4096 steps have gone before the save, so bank 1 is saved at 32768
            // and bank 0 at 65536.
            EXPECT_EQ(c.Position, bank == 1 ? 32768 : 65536);
        } else {
            EXPECT_EQ(c.Data, Slice(image, bank * 65536 + piece * 8192, 8192));
            // 0 at the start, then 4 096 more after every piece.
            EXPECT_EQ(c.Position, static_cast<int>((bank == 1 ? piece : 8 + piece) * 4096));
        }
    }
    EXPECT_EQ(ProgressBar1.Position(), 65536);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Mtk5FlashTest, FailuresAndRefusals)
{
    struct SCase {
        const char* Name;
        std::size_t Length;
        std::function<SDriveAnswer(const SSentCommand&)> Answer;
        TFlashResult Result;
        std::size_t Sent;
    };
    // An image one byte short of two banks is refused before any command, so its empty answer
    // function is not needed. A failed piece or a refused save stops at once: bank 1's save is
    // command 9, so bank 0 stays untouched, and the first piece of bank 0 is command 10. A save
    // that gets no answer or a busy report does not count as a failure, and all 18 commands plus
    // the ready test go out.
    const SCase cases[] = {
        {"short image", 131071, nullptr, FirmwareTooShortText, 0},
        {"third piece fails", 131072, [](const SSentCommand& c) { return c.Cdb[4] == 0x40 ? Check(0x03, 0x0C, 0x00) : Good(); },
         FlashFailedText, 3},
        {"a piece of bank 0 gone", 131072,
         [](const SSentCommand& c) { return c.Cdb[1] == 0x06 && c.Cdb[3] == 0 ? NoAnswer() : Good(); }, FlashFailedText, 10},
        {"save of bank 1 refused", 131072,
         [](const SSentCommand& c) { return c.Cdb[1] == 0x07 ? Check(0x05, 0x26, 0x00) : Good(); }, FlashFailedText, 9},
        {"saves gone", 131072, [](const SSentCommand& c) { return c.Cdb[1] == 0x07 ? NoAnswer() : Good(); }, std::nullopt, 19},
        {"saves busy", 131072, [](const SSentCommand& c) { return c.Cdb[1] == 0x07 ? Check(0x02, 0x04, 0x07) : Good(); },
         std::nullopt, 19},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drive.Sent.clear();
        LoadImage(Pattern(c.Length));
        Drive.Answer = c.Answer;
        EXPECT_EQ(AtapiFlashMtk5(Context, 0), c.Result);
        EXPECT_EQ(Drive.Sent.size(), c.Sent);
    }
}

class PollingFlashTest : public FlashTest {};

TEST_F(PollingFlashTest, EachProcedureWaitsWithItsOwnPoll)
{
    // EndPosition and PollMs tell the three waits apart: MTK3 asks again at once and leaves the
    // bar at 16384, MTK6 waits 500 ms and moves the bar to the reported progress plus one, 1234h +
    // 1 = 1235h, and MTK5 waits 500 ms with the bar left full.
    struct SCase {
        const char* Name;
        TFlashResult (*Flash)(SFlashContext&, EDriveIndex);
        int EndPosition;
        std::uint64_t PollMs;
    };
    // One busy report, 04h/01h with progress word 1234h, then ready.
    const SCase cases[] = {
        {"MTK3 ignores it", AtapiFlashMtk3, 16384, 0},
        {"MTK6 shows it", AtapiFlashMtk6, 0x1235, 500},
        {"MTK5 pauses", AtapiFlashMtk5, 65536, 500},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drive.Sent.clear();
        ProgressBar1.SetPosition(0);
        LoadImage(Pattern(131072));
        Firmware.CurrentFirmware.MaxBankSize = 65536;
        // These sizes matter to MTK3, which takes its writes from the bank list; each bank and its
        // pad byte fit into the two-bank image.
        Firmware.CurrentFirmware.BankSizes = {1000, 1000};
        Drive.ReadyAnswers = {Check(0x02, 0x04, 0x01, 0x1234)};

        EXPECT_EQ(c.Flash(Context, 0), std::nullopt);

        const auto tests = Sent(0x00);
        // The first ready test gets the busy report and the second finds the drive ready, so the
        // gap between them is exactly one poll interval.
        ASSERT_EQ(tests.size(), 2u);
        EXPECT_EQ(tests[1].TimeMs - tests[0].TimeMs, c.PollMs);
        EXPECT_EQ(ProgressBar1.Position(), c.EndPosition);
    }
}

}  // namespace
}  // namespace yfs
