// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "flash/flash_fixture.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"

namespace yfs {
namespace {

using namespace yfs::test;

// Runs the MTK and MTK3 flash procedures against a scripted drive; they share the query, bank
// writes and commit but differ in the commit's function byte and in how they move the bar and
// wait. Most tests loop over the procedure table so that both meet the same cases, while a few run
// MTK alone. MaxBankSize picks the layout: 65536 here writes the listed banks, 20000h cuts the
// image into strides of 65536. Bar, log and command record are shared by the runs of one test, so
// the loops reset them before each load and flash.
constexpr TCdb MtkQuery = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

struct SMtkProcedure {
    const char* Name;
    TFlashResult (*Flash)(SFlashContext&, EDriveIndex);
    // Byte 6 of the commit. MTK3's 05h is also the function byte of a bank write, so only the
    // later bytes tell its commit from a write.
    std::uint8_t CommitFunction;
    // MTK's values are 65536 / 3 and 65536 * 2 / 3 rounded down, then the full 65536; MTK3 stays
    // at 0 until its commit is done.
    int PositionAtQuery, PositionAtCommit, PositionAtEnd;
};

// MTK waits with the drive wait and moves the bar to Max/3, Max*2/3, Max; MTK3 polls after Max/4.
const SMtkProcedure Procedures[] = {
    {"MTK", AtapiFlashMtk, 0x04, 21845, 43690, 65536},
    {"MTK3", AtapiFlashMtk3, 0x05, 0, 0, 16384},
};

class MtkFlashTest : public FlashTest {
protected:
    void LoadBanks(std::vector<std::uint8_t> image, std::uint32_t maxBankSize, std::vector<std::uint32_t> bankSizes)
    {
        LoadImage(std::move(image));
        Firmware.CurrentFirmware.MaxBankSize = maxBankSize;
        Firmware.CurrentFirmware.BankSizes = std::move(bankSizes);
        Firmware.CurrentFirmware.HeaderCheckSum = 0x1234;
    }
    // Without this the second procedure would inherit the first one's bar: MTK ends at 65536, but
    // MTK3 is expected to send its query at 0. The drive's answer function is left alone, so tests
    // that use one set it again after each restart.
    void Restart()
    {
        Drive.Sent.clear();
        ListBox1.ClearItems();
        ProgressBar1.SetPosition(0);
    }
};

TEST_F(MtkFlashTest, BankSizeLayoutWithPadByteAndCommit)
{
    for (const SMtkProcedure& p : Procedures) {
        SCOPED_TRACE(p.Name);
        Restart();
        // Loaded afresh for each procedure, because the flash writes its pad bytes into the loaded
        // image.
        const std::vector<std::uint8_t> original = Pattern(131072);
        LoadBanks(original, 65536, {65534, 40001});

        EXPECT_EQ(p.Flash(Context, 0), std::nullopt);

        // Bytes 8-9 of a write are its length. Bank 0 is even and goes out as 65534 = FFFEh; bank
        // 1 is rounded up from 40001 to 40002 = 9C42h. The commit gives E0h + 2 banks, 0080h for
        // its 128 bytes and the checksum 1234h.
        const std::vector<TCdb> expected = {
            MtkQuery,
            {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00},
            {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x9C, 0x42, 0x00, 0x00},
            {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, p.CommitFunction, 0xE2, 0x00, 0x80, 0x12, 0x34},
            TestUnitReady,
        };
        ASSERT_EQ(Cdbs(), expected);
        EXPECT_EQ(Drive.Sent[0].Direction, EDir::In);
        EXPECT_EQ(Drive.Sent[0].Length, 65535u);
        // The pad bytes after each bank are zero in the image; bank 1's odd length sends it.
        std::vector<std::uint8_t> padded = original;
        // Bank 0 sends 65534 bytes, so its pad byte is cleared in memory but never reaches the
        // drive.
        padded[65534] = 0;
        padded[65536 + 40001] = 0;
        EXPECT_EQ(Firmware.FirmwareData, padded);
        EXPECT_EQ(Drive.Sent[1].Data, Slice(padded, 0, 65534));
        EXPECT_EQ(Drive.Sent[2].Data, Slice(padded, 65536, 40002));
        EXPECT_EQ(Drive.Sent[2].Data.back(), 0x00);
        EXPECT_EQ(Drive.Sent[3].Data, Slice(padded, 0, 128));
        EXPECT_EQ(Drive.Sent[0].Position, p.PositionAtQuery);
        EXPECT_EQ(Drive.Sent[3].Position, p.PositionAtCommit);
        EXPECT_EQ(ProgressBar1.Position(), p.PositionAtEnd);
        EXPECT_EQ(Log(), Banner);
    }
}

TEST_F(MtkFlashTest, StrideLayoutSendsAtMost65534BytesOfEveryStride)
{
    struct SCase {
        std::size_t Length;
        std::vector<TCdb> Writes;  // the first writes, byte by byte
        std::size_t WriteCount;
        std::uint8_t CommitBanks;
    };
    // A full stride leaves its last two bytes unsent. In 150000 bytes the third stride holds
    // 150000 - 131072 = 18928 = 49F0h, which is even and goes out as it is. With 32 banks, E0h +
    // 20h = 100h, of which the byte keeps 00h.
    const SCase cases[] = {
        {150000,
         {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00},
          {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0xFF, 0xFE, 0x00, 0x00},
          {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x02, 0x49, 0xF0, 0x00, 0x00}},
         3, 0xE3},
        // An odd final length goes up by one zero byte past the image end: 1 001 bytes send 1 002.
        {65536 + 1001,
         {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00},
          {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x03, 0xEA, 0x00, 0x00}},
         2, 0xE2},
        {0, {}, 0, 0xE0},
        // 32 banks: the commit's bank byte wraps to 00h.
        {32 * 65536, {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00}}, 32, 0x00},
    };
    for (const SMtkProcedure& p : Procedures) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(p.Name) + " " + std::to_string(c.Length));
            Restart();
            const std::vector<std::uint8_t> image = Pattern(c.Length);
            // A bank of 10000h would be refused as too long in the other layout, so a successful
            // run also shows that the stride layout ignores the list.
            LoadBanks(image, 0x20000, {0x10000});

            EXPECT_EQ(p.Flash(Context, 0), std::nullopt);

            const auto sent = Sent(0x5A);
            // Guards the subtraction below: with fewer than two commands the unsigned result would
            // wrap to a huge count.
            ASSERT_GE(sent.size(), 2u);
            const std::size_t writes = sent.size() - 2;
            for (std::size_t i = 0; i < writes; ++i) {
                const std::uint32_t count = static_cast<std::uint32_t>(sent[1 + i].Cdb[8] << 8 | sent[1 + i].Cdb[9]);
                EXPECT_EQ(sent[1 + i].Data, Slice(image, i * 65536, count));
                // A case may list fewer writes than it expects, as the 32-bank one does; the
                // remaining ones are checked by payload and by number only.
                if (i < c.Writes.size()) {
                    EXPECT_EQ(sent[1 + i].Cdb, c.Writes[i]);
                }
            }
            EXPECT_EQ(writes, c.WriteCount);
            const TCdb commit = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, p.CommitFunction, c.CommitBanks, 0x00, 0x80, 0x12, 0x34};
            EXPECT_EQ(sent.back().Cdb, commit);
            EXPECT_EQ(sent.back().Data, Slice(image, 0, 128));
            // Unlike the bank list, strides put no pad byte into the image; the rounding byte
            // exists only in the payload.
            EXPECT_EQ(Firmware.FirmwareData, image);
        }
    }
}

TEST_F(MtkFlashTest, EmptyBankListSendsOnlyTheCommit)
{
    LoadBanks(Pattern(1000), 65536, {});
    EXPECT_EQ(AtapiFlashMtk(Context, 0), std::nullopt);
    const auto sent = Sent(0x5A);
    // The query and a commit for E0h + 0 banks; the 1000 loaded bytes are not written, since an
    // empty list does not fall back to strides.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Cdb, (TCdb{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x04, 0xE0, 0x00, 0x80, 0x12, 0x34}));
}

TEST_F(MtkFlashTest, AFailedWriteEndsTheFlashBeforeTheCommit)
{
    for (const SMtkProcedure& p : Procedures) {
        SCOPED_TRACE(p.Name);
        Restart();
        LoadBanks(Pattern(3 * 65536), 65536, {1000, 1000, 1000});
        // Byte 5 keeps the query out and byte 7 picks bank 1, so bank 0 succeeds, and bank 2 and
        // the commit must never follow.
        Drive.Answer = [](const SSentCommand& c) { return c.Cdb[5] == 0xA0 && c.Cdb[7] == 1 ? Check(0x03, 0x0C, 0x00) : Good(); };

        EXPECT_EQ(p.Flash(Context, 0), FlashFailedText);

        EXPECT_EQ(Drive.Sent.size(), 3u);  // query, bank 0, bank 1
        EXPECT_EQ(Drive.Sent.back().Cdb[7], 0x01);
        // The bar still shows the query's position, because it moves on only after the last bank
        // is written.
        EXPECT_EQ(ProgressBar1.Position(), p.PositionAtQuery);
    }
}

TEST_F(MtkFlashTest, OnlyARefusedCommitIsAFailure)
{
    struct SCase {
        const char* Name;
        SDriveAnswer Commit;
        TFlashResult Result;
        std::size_t ReadyTests;
    };
    // Sense key 5, illegal request, is what counts as a refusal. It sits in the low four bits, so
    // 85h is still key 5 with flag bits above it. Busy or no answer leaves the verdict to the
    // ready test, which a refusal skips.
    const SCase cases[] = {
        {"refused", Check(0x05, 0x24, 0x00), FlashFailedText, 0},
        {"refused, flag bits set", Check(0x85, 0x26, 0x00), FlashFailedText, 0},
        {"busy", Check(0x02, 0x04, 0x08), std::nullopt, 1},
        {"gone", NoAnswer(), std::nullopt, 1},
    };
    for (const SMtkProcedure& p : Procedures) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(p.Name) + " " + c.Name);
            Restart();
            LoadBanks(Pattern(65536), 65536, {1000});
            // One bank makes the commit's byte 7 E1h, and 80h is its length byte. Byte 6 would not
            // do here, as MTK3 uses 05h for writes and commit alike.
            Drive.Answer = [&c](const SSentCommand& s) { return s.Cdb[9] == 0x80 && s.Cdb[7] == 0xE1 ? c.Commit : Good(); };

            EXPECT_EQ(p.Flash(Context, 0), c.Result);
            EXPECT_EQ(Sent(0x00).size(), c.ReadyTests);
        }
    }
}

TEST_F(MtkFlashTest, BanksTheCommandsCannotCarryAreRefusedBeforeAnything)
{
    struct SCase {
        std::size_t Length;
        std::uint32_t MaxBankSize;
        std::vector<std::uint32_t> BankSizes;
        std::string Text;
    };
    // A bank must leave room for its pad byte: bank 1 starts at 65536, so 100 bytes end exactly at
    // 65636, yet the pad byte would lie past an image of that length. 65535 is refused because
    // rounding to even would give 65536, which two length bytes cannot hold. The bank limit of 256
    // holds for both layouts.
    const SCase cases[] = {
        {2 * 65536, 65536, {100, 65535}, "Bank 1 is longer than 65534 bytes!"},
        {2 * 65536, 65536, {65536, 100}, "Bank 0 is longer than 65534 bytes!"},
        {65636, 65536, {100, 100}, "Bank 1 reaches past the end of the firmware!"},
        {100, 65536, {100}, "Bank 0 reaches past the end of the firmware!"},
        {257 * 65536, 65536, std::vector<std::uint32_t>(257, 100), TooManyBanksText},
        {256 * 65536 + 1, 0x20000, {}, TooManyBanksText},
    };
    for (const SMtkProcedure& p : Procedures) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(p.Name) + " " + c.Text);
            Restart();
            const std::vector<std::uint8_t> image = Pattern(c.Length);
            LoadBanks(image, c.MaxBankSize, c.BankSizes);

            EXPECT_EQ(p.Flash(Context, 0), c.Text);

            // A refusal leaves no trace: no query, no banner, no bar movement and no pad bytes,
            // even when an earlier bank in the list was valid.
            EXPECT_TRUE(Drive.Sent.empty());
            EXPECT_TRUE(Log().empty());
            EXPECT_EQ(ProgressBar1.Position(), 0);
            EXPECT_EQ(Firmware.FirmwareData, image);
        }
    }
}

TEST_F(MtkFlashTest, TheLongestBankAndTheMostBanksAreFlashed)
{
    LoadBanks(Pattern(256 * 65536), 65536, std::vector<std::uint32_t>(256, 65534));
    EXPECT_EQ(AtapiFlashMtk(Context, 0), std::nullopt);
    const auto sent = Sent(0x5A);
    // The query, 256 banks and the commit. Index 256 is therefore bank 255, the highest number the
    // bank byte holds.
    ASSERT_EQ(sent.size(), 258u);
    EXPECT_EQ(sent[256].Cdb[7], 0xFF);
    // E0h + 256 = 1E0h keeps only its low byte, so the commit looks the same as one for no banks.
    EXPECT_EQ(sent.back().Cdb[7], 0xE0);
}

TEST_F(MtkFlashTest, ADriveThatStopsAnsweringAfterTheCommitIsReported)
{
    LoadBanks(Pattern(65536), 65536, {1000});
    Drive.Vanished = true;
    EXPECT_EQ(AtapiFlashMtk(Context, 0), DriveNoLongerAnswersText);
    // The bar stays at the commit's step, two thirds of the way; the last step to 65536 needs the
    // drive to come back ready.
    EXPECT_EQ(ProgressBar1.Position(), 43690);
}

}  // namespace
}  // namespace yfs
