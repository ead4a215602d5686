// SPDX-License-Identifier: MIT
// The simulated drive around its flash: the busy time after a commit with its progress words,
// the new firmware's identity and unit attention, the read command and the checksum page from
// the flash, the state file, the seeded faults, the bounded trace, the configuration text and
// the pass-through attachment's time.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "drive/aspi.h"
#include "platform/clock.h"
#include "sim/sim_aspi_provider.h"
#include "sim/sim_config.h"
#include "sim/sim_drive_fixture.h"
#include "support/temp_directory.h"

namespace yfs::test {
namespace {

using sim::EDataDirection;
constexpr auto In = EDataDirection::In;
constexpr auto Out = EDataDirection::Out;

// All twelve bytes are zero, and opcode 00h is TEST UNIT READY. The tests send it to poll the
// drive, since it moves no data and returns the drive's present condition as sense.
constexpr Cdb TestUnitReady = {};
// Byte 4 is the allocation length: 60h is 96, the size of the reply buffer in InquiryText.
constexpr Cdb Inquiry = {0x12, 0x00, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr Cdb HardwareIdQuery = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A firmware of 512 bytes carrying its INQUIRY data at 40h and a hardware-ID block at 100h.
std::vector<std::uint8_t> NewFirmware()
{
    // Whatever is not set below stays zero, so the byte sum of the image comes from the identity
    // and the marker byte at 1F0h alone.
    std::vector<std::uint8_t> image(512, 0);
    // The text fills three fixed INQUIRY fields: vendor in 8 characters, product in 16 and
    // revision in 4. The single spaces after NEWVEND and NEW-2000 are padding, so a name of
    // another length would shift the revision away from offset 32, where the tests read it.
    const std::string inquiry = "NEWVEND DVD-RW NEW-2000 2.05";
    image[0x40] = 0x05;
    image[0x41] = 0x80;
    // INQUIRY data has its vendor field at offset 8, hence 40h + 8 = 48h. The 28 characters end
    // just before offset 36, two bytes short of the hardware ID.
    std::copy(inquiry.begin(), inquiry.end(), image.begin() + 0x48);
    const std::string rest = "Q1061231";  // hardware ID at +38, vendor info at +40
    std::copy(rest.begin(), rest.end(), image.begin() + 0x40 + 38);
    const std::string block = "YOVA";
    std::copy(block.begin(), block.end(), image.begin() + 0x100);
    // These four characters lie 16 bytes into the block that starts at 100h. The hardware-ID query
    // returns them at reply offset 16, and a drive set up from the configuration text keeps the
    // last two, B7, as its VendorHardwareId.
    image[0x110] = 'H';
    image[0x111] = 'W';
    image[0x112] = 'B';
    image[0x113] = '7';
    image[0x1F0] = 0x77;  // something past the identity
    return image;
}

// The MTK3 download of one 512-byte bank.
std::vector<SStep> Mtk3OneBank()
{
    // Bytes 8 and 9 hold the count, 0200h = 512 for the write and 0080h = 128 for the commit, and
    // must agree with the data length. Commit byte 7 is E0h plus the number of banks, so E1h means
    // one. The header checksum in bytes 10 and 11 is zero, so CheckImageSum has to be off for this
    // commit to pass.
    return {
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00}, Out, 512, 0},
        {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0xE1, 0x00, 0x80, 0x00, 0x00}, Out, 128, 0},
    };
}

// The offsets passed in are those of the INQUIRY data: 8 for the vendor, 32 for the revision, 38
// for the hardware ID. from + count must stay within the 96 bytes of the reply.
std::string InquiryText(sim::TSimDrive& drive, std::size_t from, std::size_t count)
{
    std::uint8_t reply[96] = {};
    EXPECT_TRUE(drive.Execute(Inquiry.data(), reply, 96, In).Good);
    return std::string(reinterpret_cast<const char*>(reply) + from, count);
}

TEST_F(TSimDriveFixture, BusyAfterTheCommitWithProgressThenTheNewFirmwareStarts)
{
    MakeDrive("4", 65536, {});
    drive_.BusyMs = 4000;
    ExpectAllGood(Run(Mtk3OneBank(), NewFirmware()));
    struct SMoment {
        std::uint64_t AdvanceMs;
        std::uint8_t ProgressHi, ProgressLo;
    };
    // The advances add up, so the polls come 0, 1000 and 3000 ms after the commit. Progress is the
    // elapsed share of BusyMs scaled to FFFFh and rounded down: 1000 / 4000 * 65535 = 16383 =
    // 3FFFh, and 3000 / 4000 * 65535 = 49151 = BFFFh.
    for (const SMoment m : {SMoment{0, 0x00, 0x00}, {1000, 0x3F, 0xFF}, {2000, 0xBF, 0xFF}}) {
        clock_.Advance(m.AdvanceMs);
        const auto outcome = Send(TestUnitReady);
        // Fixed-format sense: the key in byte 2 is NOT READY, bytes 5 and 6 carry the progress,
        // byte 7 says that 10 more bytes follow, and bytes 12 and 13 hold ASC 04h and ASCQ 08h.
        const std::array<std::uint8_t, 18> expected = {0x70, 0, 0x02, 0, 0, m.ProgressHi, m.ProgressLo, 10, 0, 0,
                                                       0,    0, 0x04, 0x08, 0, 0, 0, 0};
        EXPECT_EQ(outcome.SenseBytes(), expected) << m.AdvanceMs;
    }
    EXPECT_EQ(InquiryText(drive_, 32, 4), "1.00");  // still the old firmware
    // This brings the total to 4000 ms, the end of the busy time. The first command after it
    // reports the reset as a unit attention, which clears it, so the second poll is GOOD. The
    // firmware start is counted once, however often the drive is polled.
    clock_.Advance(1000);
    const auto attention = Send(TestUnitReady);
    EXPECT_EQ(attention.Sense.Key, 0x06);
    EXPECT_EQ(attention.Sense.Asc, 0x29);
    EXPECT_TRUE(Send(TestUnitReady).Good);
    EXPECT_EQ(drive_.FirmwareStarts, 1);
}

TEST_F(TSimDriveFixture, BusyAscqAndSenseFormatFollowFamilyAndConfiguration)
{
    struct SCase {
        const char* Type;
        std::optional<std::uint8_t> Configured;
        std::uint8_t ResponseCode;
        std::uint8_t Ascq;
    };
    // Without a configured value the ASCQ comes from the flash family, 08h for type 4 and 07h for
    // type 7. The third case sets 01h on type 7, and that value wins. F0h is response code 70h
    // with the valid bit set.
    for (const SCase c : {SCase{"4", {}, 0x70, 0x08}, {"7", {}, 0xF0, 0x07}, {"7", 0x01, 0x70, 0x01}}) {
        drive_ = sim::TSimDrive();
        MakeDrive(c.Type, 65536, {});
        drive_.BusyAscq = c.Configured;
        drive_.SenseResponseCode = c.ResponseCode;
        // Type 7 takes a bank only as two halves of 32768 bytes, so the one-bank download needs
        // two writes before its commit. The image has 512 bytes; Run fills the rest of the first
        // half and the whole second half with zeros.
        const std::vector<SStep> mtk6 = {
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00}, Out, 32768, 0},
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, Out, 32768, 32768},
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x04, 0xE1, 0x00, 0x80, 0x00, 0x00}, Out, 128, 0}};
        ExpectAllGood(Run(c.Type == std::string("4") ? Mtk3OneBank() : mtk6, NewFirmware()));
        const auto sense = Send(TestUnitReady).SenseBytes();
        EXPECT_EQ(sense[0], c.ResponseCode);
        EXPECT_EQ(sense[12], 0x04);
        EXPECT_EQ(sense[13], c.Ascq);
    }
}

TEST_F(TSimDriveFixture, NewFirmwareReportsTheIdentityItCarries)
{
    MakeDrive("4", 65536, {});
    drive_.BusyMs = 100;
    ExpectAllGood(Run(Mtk3OneBank(), NewFirmware()));
    // Exactly BusyMs has passed, which is enough to end the busy state. The identity read below is
    // the one found in the flashed bytes, not the one the drive had before.
    clock_.Advance(100);
    Send(TestUnitReady);  // the unit attention
    EXPECT_EQ(InquiryText(drive_, 8, 28), "NEWVEND DVD-RW NEW-2000 2.05");
    EXPECT_EQ(InquiryText(drive_, 38, 8), "Q1061231");
    std::uint8_t block[20] = {};
    ASSERT_TRUE(Send(HardwareIdQuery, In, block, 20).Good);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block) + 16, 4), "HWB7");
}

TEST_F(TSimDriveFixture, ReadCommandAndChecksumPageAnswerFromTheFlash)
{
    // The two marker bytes sit in different banks, so a sum over one bank alone would miss one of
    // them: 12h + 34h = 46h. The 16 reserved bytes of FFh would add 0FF0h and give 1036h if they
    // were counted.
    std::vector<std::uint8_t> init(131072, 0);
    init[0x10] = 0x12;
    init[0x10101] = 0x34;
    std::fill(init.begin() + 0x100, init.begin() + 0x110, 0xFF);  // reserved: not counted
    MakeDrive("1", 131072, init, {{0x100, 0x10}});
    drive_.CapabilityItems = std::array<bool, 13>{};

    std::uint8_t piece[256] = {};
    // Bytes 6 and 7 give the offset in the bank, 0100h, and byte 9 the bank, 1. The piece
    // therefore starts at flash address 10100h, and the marker at 10101h is its second byte.
    ASSERT_TRUE(Send({0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00}, In, piece, 256).Good);
    EXPECT_EQ(piece[0], 0x00);
    EXPECT_EQ(piece[1], 0x34);
    struct SBadRead {
        const char* Name;
        Cdb Block;
        std::uint32_t Length;
        std::uint8_t Asc;
    };
    // Two kinds of refusal: a misaligned offset (0180h) or a wrong length is an invalid field, ASC
    // 24h, while a bank past the end is an address out of range, ASC 21h. Banks count from 0, so a
    // 128 KiB flash has banks 0 and 1, and 2 is the first one outside.
    for (const SBadRead& bad : {
             SBadRead{"offset off 256", {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x01, 0x80, 0x00, 0x01, 0x00, 0x00}, 256, 0x24},
             {"255 bytes", {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00}, 255, 0x24},
             {"bank 2 of 2", {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}, 256, 0x21},
         }) {
        const auto outcome = Send(bad.Block, In, piece, bad.Length);
        EXPECT_FALSE(outcome.Good) << bad.Name;
        EXPECT_EQ(outcome.Sense.Asc, bad.Asc) << bad.Name;
    }

    std::uint8_t page[8] = {};
    ASSERT_TRUE(Send({0x5A, 0x00, 0x34, 0x59, 0x4F, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, In, page, 8).Good);
    // The last two bytes are the checksum, high byte first: 0046h.
    const std::array<std::uint8_t, 8> expected = {0x59, 0x4F, 0x06, 0x00, 0x00, 0x00, 0x00, 0x46};
    EXPECT_EQ(std::to_array(page), expected);
}

TEST_F(TSimDriveFixture, StateFileIsTheRawFlashAndSurvivesTheDriveObject)
{
    TTempDirectory directory;
    const std::string state = (directory.Root() / "drive.bin").string();
    sim::SFlashSetup setup;
    setup.Size = 65536;
    setup.StateFile = state;
    setup.Reserved = {{0x8000, 0x100}};
    setup.InitImage = std::vector<std::uint8_t>(65536, 0xAA);
    {
        sim::TSimDrive first;
        ASSERT_EQ(first.SetUpFlash("4", setup), "");
        first.Protocol()->CheckImageSum = false;  // a hand-made download
        // Setting up the flash does not create the state file; it appears with the commit. The AAh
        // fill carries no firmware identity, so the drive keeps its default revision.
        EXPECT_FALSE(std::filesystem::exists(state));
        EXPECT_EQ(first.Revision, "1.00");
        // Run works on the fixture's drive, so the prepared one is moved there. Its flash,
        // protocol and state file path must survive the move for the download to reach the same
        // file.
        drive_ = std::move(first);
        ExpectAllGood(Run(Mtk3OneBank(), NewFirmware()));
    }
    std::ifstream file(state, std::ios::binary);
    const std::vector<std::uint8_t> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(raw, drive_.Flash()->Bytes());
    ASSERT_EQ(raw.size(), 65536u);
    EXPECT_EQ(raw[0x1F0], 0x77);
    EXPECT_EQ(raw[0x200], 0x00);   // past the bank's bytes: zero
    EXPECT_EQ(raw[0x8000], 0xAA);  // the drive's own range kept
    EXPECT_EQ(raw[0x80FF], 0xAA);
    EXPECT_EQ(raw[0x8100], 0x00);

    sim::TSimDrive second;
    // With the initial image gone, the state file is the sole source of the contents compared
    // below.
    setup.InitImage.clear();
    ASSERT_EQ(second.SetUpFlash("4", setup), "");
    EXPECT_EQ(second.Flash()->Bytes(), raw);
    EXPECT_EQ(second.Revision, "2.05");  // it starts with the firmware in its flash

    // A state file that cannot be written: the flash holds the download, the drive says why.
    sim::SFlashSetup unwritable;
    // The directory "missing" is not created, so the write at the commit fails. Setup still
    // succeeds, because a state file that does not exist yet is no error.
    unwritable.Size = 65536;
    unwritable.StateFile = (directory.Root() / "missing" / "drive.bin").string();
    drive_ = sim::TSimDrive();
    ASSERT_EQ(drive_.SetUpFlash("4", unwritable), "");
    drive_.Protocol()->CheckImageSum = false;
    ExpectAllGood(Run(Mtk3OneBank(), NewFirmware()));
    EXPECT_EQ(drive_.Flash()->Bytes()[0x1F0], 0x77);
    EXPECT_NE(drive_.Flash()->LastError, "");

    setup.Size = 32768;  // a state file of another size is refused
    EXPECT_NE(sim::TSimDrive().SetUpFlash("4", setup), "");
}

TEST_F(TSimDriveFixture, SeededFaults)
{
    const auto image = NewFirmware();
    // The second MTK write (after the query) fails with a medium error; the download cannot commit.
    {
        MakeDrive("4", 131072, std::vector<std::uint8_t>(131072, 0x11));
        // The trailing A0h narrows the count to 5Ah blocks with that function byte. The A3h query
        // is left out of the count, so the second match is the write of bank 1, the third step.
        drive_.Faults.push_back({0x5A, 2, {0x03, 0x0C, 0x00}, false, 0xA0});
        const std::vector<SStep> steps = {
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, In, 65535, 0},
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00}, Out, 512, 0},
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0x02, 0x00, 0x00, 0x00}, Out, 512, 0},
            {{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0xE2, 0x00, 0x80, 0x00, 0x00}, Out, 128, 0}};
        // The commit says E2h, two banks, but the write of bank 1 failed. It is refused, and the
        // flash keeps its 11h fill.
        const auto outcomes = Run(steps, image);
        EXPECT_TRUE(outcomes[0].Good);
        EXPECT_TRUE(outcomes[1].Good);  // the second 5Ah block, but the first write
        EXPECT_EQ(outcomes[2].Sense.Key, 0x03);
        EXPECT_EQ(outcomes[2].Sense.Asc, 0x0C);
        EXPECT_FALSE(outcomes[3].Good);
        EXPECT_EQ(drive_.Flash()->Bytes(), std::vector<std::uint8_t>(131072, 0x11));
    }
    // A command that never completes, a pending unit attention, a drive that vanishes.
    {
        drive_ = sim::TSimDrive();
        MakeDrive("4", 65536, {});
        // Four commands meet three settings in turn. The first poll hangs and does not use up the
        // unit attention, so the second one reports it, with the default ASC 28h. The third is
        // GOOD, and the fourth hits VanishAtCommand, which counts from 1. From then on the drive
        // stays gone for other commands too, as the INQUIRY shows.
        drive_.Faults.push_back({0x00, 1, {}, true});
        drive_.UnitAttentionPending = true;
        drive_.VanishAtCommand = 4;
        EXPECT_TRUE(Send(TestUnitReady).NeverCompletes);
        EXPECT_EQ(Send(TestUnitReady).Sense.Asc, 0x28);
        EXPECT_TRUE(Send(TestUnitReady).Good);
        EXPECT_TRUE(Send(TestUnitReady).Vanished);
        EXPECT_TRUE(drive_.Gone);
        EXPECT_TRUE(Send(Inquiry).Vanished);
    }
    // A drive that never finishes writing.
    {
        drive_ = sim::TSimDrive();
        MakeDrive("4", 65536, {});
        drive_.BusyForever = true;
        ExpectAllGood(Run(Mtk3OneBank(), image));
        // An hour is far beyond the busy time, yet the drive still reports NOT READY. Progress
        // stops at FFFFh and does not wrap around to zero.
        clock_.Advance(3'600'000);
        const auto sense = Send(TestUnitReady).SenseBytes();
        EXPECT_EQ(sense[12], 0x04);
        EXPECT_EQ(sense[5], 0xFF);
        EXPECT_EQ(sense[6], 0xFF);
    }
    // A lying write: accepted, stored with one byte inverted, and the checksum page shows it.
    {
        drive_ = sim::TSimDrive();
        MakeDrive("4", 65536, {});
        // Address 1F0h holds 77h in the image, and inverted that is 88h. The neighbour at 1EFh
        // shows that no other byte nearby is touched.
        drive_.LyingWriteAddress = 0x1F0;
        ExpectAllGood(Run(Mtk3OneBank(), image));
        EXPECT_EQ(drive_.Flash()->Bytes()[0x1F0], 0x88);
        EXPECT_EQ(drive_.Flash()->Bytes()[0x1EF], 0x00);
        std::uint8_t page[8] = {};
        Send({0x5A, 0x00, 0x34, 0x59, 0x4F, 0x0B, 0, 0, 0, 0, 0, 0}, In, page, 8);
        std::uint16_t truth = 0;
        // The commit leaves zeros past the 512 bytes sent, so the sum of the image would equal the
        // sum of the whole flash had the write been honest. The inverted byte raises it by 88h -
        // 77h = 11h.
        for (std::uint8_t b : image) truth = static_cast<std::uint16_t>(truth + b);
        EXPECT_NE(page[6] << 8 | page[7], truth);
    }
}

TEST_F(TSimDriveFixture, TraceKeepsTheLastCommandsAndFormatsOnDemand)
{
    // Ten commands go through a trace of four records: size() counts all that were sent, while
    // Lines() and Records() hold the last four, oldest first. These are three polls and the
    // INQUIRY, so front() is still a poll that failed for want of a disc.
    drive_.Trace.SetCapacity(4);
    drive_.DiscInTray = false;
    for (int i = 0; i < 9; ++i) Send(TestUnitReady);
    std::uint8_t reply[36] = {};
    Send(Inquiry, In, reply, 36);
    EXPECT_EQ(drive_.Trace.size(), 10u);
    const auto lines = drive_.Trace.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/3A/01");
    // The 36 is the length passed with the call, not the 60h in the block.
    EXPECT_EQ(lines[3], "12 00 00 00 60 00 00 00 00 00 00 00 in 36 GOOD");
    EXPECT_EQ(drive_.Trace.LastLine(), lines[3]);
    EXPECT_EQ(drive_.Trace.Records().front().Sense.Asc, 0x3A);
}

TEST(SimConfig, EveryDriveKeyIsSettableFromTheText)
{
    TTempDirectory directory;
    {
        std::ofstream init(directory.Root() / "old.bin", std::ios::binary);
        init << "OLD";
    }
    const std::string text =
        "[drive]\naddress=0:1:0\nletter=D\nflash-type=4\nflash-size=64K\nflash-reserved=0x8000+0x100,0xFF00+16\n"
        "flash-file=state.bin\nflash-init=old.bin\nbusy-ms=500\nbusy-ascq=0x02\nbusy-forever=1\ncheck-image-sum=0\n"
        "sense-format=F0\nlying-write=0x10\nvanish-at=9\nunit-attention=6/29/00\nfail=5A.A0:2:3/0C/00\n"
        "never-complete=00:3\ntrace-limit=8\nmax-reply=64\ndisc=1\ntake-disc=1\n";
    sim::TSimAspiProvider provider;
    // The same text configures both front ends. The ASPI provider finds its drive by address,
    // 0:1:0, and the pass-through by letter, where A is 0 and D is therefore 3. Relative file
    // names are resolved against the directory passed in.
    ASSERT_EQ(sim::ConfigureSimProvider(provider, text, directory.Root().string()), "");
    sim::TSimPassThrough passThrough;
    ASSERT_EQ(sim::ConfigureSimPassThrough(passThrough, text, directory.Root().string()), "");
    ASSERT_NE(passThrough.Drive(3), nullptr);
    EXPECT_TRUE(provider.Asynchronous);  // unless the text says async=0
    sim::TSimDrive* drive = provider.Drive(0, 1, 0);
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(drive->Flash(), nullptr);
    const sim::TSimFlash& flash = *drive->Flash();
    EXPECT_EQ(flash.Size(), 65536u);
    ASSERT_EQ(flash.Reserved().size(), 2u);
    EXPECT_EQ(flash.Reserved()[0].Address, 0x8000u);
    EXPECT_EQ(flash.Reserved()[0].Length, 0x100u);
    EXPECT_EQ(flash.Reserved()[1].Address, 0xFF00u);
    EXPECT_EQ(flash.Reserved()[1].Length, 16u);
    // The initial image is shorter than the flash: its three bytes sit at address 0 and the
    // remainder reads FFh, like erased flash.
    EXPECT_EQ(std::string(flash.Bytes().begin(), flash.Bytes().begin() + 3), "OLD");
    EXPECT_EQ(flash.Bytes()[3], 0xFF);
    EXPECT_EQ(flash.StateFile, (directory.Root() / "state.bin").string());
    EXPECT_EQ(drive->BusyMs, 500u);
    EXPECT_EQ(drive->BusyAscq, std::optional<std::uint8_t>(0x02));
    EXPECT_TRUE(drive->BusyForever);
    EXPECT_FALSE(drive->Protocol()->CheckImageSum);  // on unless the text turns it off
    // The family's own ASCQ stays 08h; the configured 02h is kept apart in the drive's BusyAscq
    // and does not overwrite it.
    EXPECT_EQ(drive->Protocol()->BusyAscq(), 0x08);  // MTK3
    EXPECT_EQ(drive->SenseResponseCode, 0xF0);
    EXPECT_EQ(drive->LyingWriteAddress, std::optional<std::uint32_t>(0x10));
    EXPECT_EQ(drive->VanishAtCommand, std::optional<std::uint64_t>(9));
    EXPECT_TRUE(drive->UnitAttentionPending);
    EXPECT_EQ(drive->UnitAttention.Asc, 0x29);
    // Both kinds of fault go into one list in the order of the text, the fail= entry before the
    // never-complete= entry.
    ASSERT_EQ(drive->Faults.size(), 2u);
    EXPECT_EQ(drive->Faults[0].Opcode, 0x5A);
    EXPECT_EQ(drive->Faults[0].Function, std::optional<std::uint8_t>(0xA0));
    EXPECT_EQ(drive->Faults[0].Nth, 2);
    EXPECT_EQ(drive->Faults[0].Sense.Key, 0x03);
    EXPECT_EQ(drive->Faults[0].Sense.Asc, 0x0C);
    EXPECT_TRUE(drive->Faults[1].NeverCompletes);
    EXPECT_EQ(drive->Trace.Capacity(), 8u);
    EXPECT_EQ(drive->MaxReplyBytes, 64u);
    // The disc leaves with the opened tray.
    EXPECT_TRUE(drive->DiscTakenWhenOpened);
    EXPECT_TRUE(drive->DiscInTray);
    // These settings have been checked and are now taken back, so that the eject below is answered
    // by the tray alone. A pending unit attention would be reported in its place.
    drive->BusyForever = false;
    drive->UnitAttentionPending = false;
    drive->VanishAtCommand.reset();
    // START STOP UNIT with byte 4 = 02h: the load/eject bit is set and the start bit is clear,
    // which opens the tray.
    const std::uint8_t open[12] = {0x1B, 0x01, 0x00, 0x00, 0x02};
    EXPECT_TRUE(drive->Execute(open, nullptr, 0, sim::EDataDirection::None).Good);
    EXPECT_FALSE(drive->DiscInTray);
}

// A drive set up from the text with a firmware in its flash reports what that firmware carries,
// as a flashed drive does in the next process that reads its state file.
TEST(SimConfig, DriveStartsWithTheIdentityOfTheFirmwareInItsFlash)
{
    TTempDirectory directory;
    {
        const auto image = NewFirmware();
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the configuration reads it.
        std::ofstream(directory.Root() / "new.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    sim::TSimAspiProvider provider;
    // Both drives are configured with revision 1.07 and differ only in flash-init. An identity
    // found in the flash takes precedence over the configured one.
    ASSERT_EQ(sim::ConfigureSimProvider(provider,
                                        "[drive]\naddress=0:0:0\nrevision=1.07\nflash-type=1\nflash-size=64K\n"
                                        "flash-init=new.bin\n[drive]\naddress=0:1:0\nrevision=1.07\nflash-type=1\n"
                                        "flash-size=64K\n",
                                        directory.Root().string()),
              "");
    EXPECT_EQ(InquiryText(*provider.Drive(0, 0, 0), 8, 28), "NEWVEND DVD-RW NEW-2000 2.05");
    EXPECT_EQ(provider.Drive(0, 0, 0)->VendorHardwareId, std::optional<std::string>("B7"));
    EXPECT_EQ(provider.Drive(0, 1, 0)->Revision, "1.07");  // all FFh: no firmware identity, the configured one
}

TEST(SimConfig, UnusableFlashSettingsNameTheirDrive)
{
    // Among these are an unknown flash type, a type without a size and a size without a type. The
    // reserved range ends at FFF0h + 20h = 10010h, past the 10000h bytes of the flash, and 100h
    // does not fit the one-byte ASCQ.
    for (const char* text : {
             "[drive]\nflash-type=9\nflash-size=64K\n",
             "[drive]\nflash-type=1\n",
             "[drive]\nflash-size=64K\n",
             "[drive]\nflash-type=1\nflash-size=64K\nflash-reserved=0xFFF0+0x20\n",
             "[drive]\nflash-type=1\nflash-size=64K\nflash-init=missing.bin\n",
             "[drive]\nfail=5A.ZZ:1\n",
             "[drive]\nfail=3B.06:1\n",
             "[drive]\nsense-format=71\n",
             "[drive]\nbusy-ascq=0x100\n",
         }) {
        sim::TSimAspiProvider provider;
        EXPECT_NE(sim::ConfigureSimProvider(provider, text, "/nonexistent"), "") << text;
    }
    // An address alone is not enough here: the pass-through needs a drive letter.
    sim::TSimPassThrough passThrough;
    EXPECT_NE(sim::ConfigureSimPassThrough(passThrough, "[drive]\naddress=0:0:0\n", "/"), "");
}

// The pass-through call blocks for the drive's time and gives up at the request's time-out.
TEST(SimPassThrough, BusyAndNeverCompletingCommandsTakeTheirTimeOnTheClock)
{
    platform::TVirtualClock clock;
    platform::TScopedClock useClock(clock);
    sim::TSimPassThrough passThrough;
    sim::TSimDrive& drive = passThrough.AddDrive(3);
    // The handler's outcome is GOOD with empty sense and takes 1500 ms, which the call has to
    // spend on the virtual clock.
    drive.VendorHandler = [](const std::uint8_t*, std::uint8_t*, std::uint32_t, EDataDirection) {
        return std::optional<sim::SCommandOutcome>(sim::SCommandOutcome{true, {}, 1500});
    };
    drive.Faults.push_back({0x00, 1, {}, true});
    const platform::HANDLE handle = passThrough.OpenDrive(3, 0);
    platform::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request{};
    request.Sptd.CdbLength = 12;
    // The time-out is in seconds. The hanging command below uses up all 30 of them, so the clock
    // goes from 1500 to 1500 + 30000 = 31500 ms.
    request.Sptd.TimeOutValue = 30;
    request.Sptd.SenseInfoLength = 18;

    request.Sptd.Cdb[0] = 0xF0;  // the slow vendor command
    EXPECT_TRUE(passThrough.DeviceIoControl(handle, request));
    EXPECT_EQ(clock.NowMs(), 1500u);

    request.Sptd.Cdb[0] = 0x00;  // TEST UNIT READY that never completes
    EXPECT_FALSE(passThrough.DeviceIoControl(handle, request));
    EXPECT_EQ(passThrough.GetLastError(), platform::ERROR_SEM_TIMEOUT);
    EXPECT_EQ(clock.NowMs(), 31500u);

    // The total so far plus one makes the very next command the one at which the drive vanishes.
    // The hang does not come back, since that fault applied to the first TEST UNIT READY only.
    drive.VanishAtCommand = drive.TotalCommands() + 1;
    EXPECT_FALSE(passThrough.DeviceIoControl(handle, request));
    EXPECT_EQ(passThrough.GetLastError(), platform::ERROR_INVALID_HANDLE);
}

// A request that asks to be told through its event is told also when the provider completes it at
// once: a caller may wait on the event whatever the call returned.
// As a real provider, the simulated one answers "pending" and completes the request later,
// through the event handle the request carries.
TEST(SimAspiProvider, ARequestCompletesLaterThroughItsEvent)
{
    platform::TVirtualClock clock;
    platform::TScopedClock useClock(clock);
    sim::TSimAspiProvider provider;
    provider.AddDrive(0, 0, 0).DiscInTray = true;
    platform::TEvent event;
    // Zeroed adapter, target and unit numbers address the drive added at 0, 0, 0. The provider
    // writes the status into this block when the request completes, so the block must outlive the
    // wait.
    SRB_ExecSCSICmd block{};
    block.SRB_Cmd = SC_EXEC_SCSI_CMD;
    block.SRB_Flags = SRB_EVENT_NOTIFY;
    block.SRB_SenseLen = SENSE_LEN;
    block.SRB_CDBLen = 12;  // TEST UNIT READY: all zero
    block.SRB_PostProc = event.ProviderHandle();
    ASSERT_EQ(provider.SendASPI32Command(&block), SS_PENDING);
    // Virtual time has not moved since the request was sent, so it cannot have completed yet.
    // WaitEvent lets the time run, for 1000 ms at most, until the event is set.
    EXPECT_FALSE(event.IsSet());
    EXPECT_TRUE(clock.WaitEvent(event, 1000));
    EXPECT_EQ(block.SRB_Status, SS_COMP);
}

TEST(SimAspiProvider, ARequestCompletedAtOnceStillSetsItsEvent)
{
    sim::TSimAspiProvider provider;
    provider.Asynchronous = false;  // a provider may also complete a request before it returns
    provider.AddDrive(0, 0, 0).DiscInTray = true;
    for (const bool notify : {true, false}) {
        // A new event for each pass, so that the signal of the first cannot show up in the second.
        // The handle is passed both times; the notify flag alone decides whether it is set.
        platform::TEvent event;
        SRB_ExecSCSICmd block{};
        block.SRB_Cmd = SC_EXEC_SCSI_CMD;
        block.SRB_Flags = notify ? SRB_EVENT_NOTIFY : 0;
        block.SRB_SenseLen = SENSE_LEN;
        block.SRB_CDBLen = 12;  // TEST UNIT READY: all zero
        block.SRB_PostProc = event.ProviderHandle();
        EXPECT_EQ(provider.SendASPI32Command(&block), SS_COMP);
        EXPECT_EQ(event.IsSet(), notify) << "notify " << notify;
    }
}

}  // namespace
}  // namespace yfs::test
