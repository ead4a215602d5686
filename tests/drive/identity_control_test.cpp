// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "support/sim_transport.h"

namespace yfs {
namespace {

// Runs the identity, tray, capability, checksum and CVT block functions against simulated drives,
// and checks both their results and the commands they send. A test first adds and sets up its
// drives, then calls Start, which lets the adapter scan for them; after that it addresses them by
// index in the order they were added. The references from AddDrive stay in use after the start, to
// read command counts or to make a drive vanish, shorten its replies or fail a command.
class DriveTest : public ::testing::Test {
protected:
    // A drive of the maker's, with a disc in its closed tray.
    sim::TSimDrive& AddDrive()
    {
        // Each drive takes the next number, counted from 2. This is not the index the functions
        // use: the first drive added answers at index 0.
        sim::TSimDrive& drive = Sim.PassThrough.AddDrive(nextLetter_++);
        drive.Vendor = "YOVA";
        drive.Product = "DVD-RW YD-1608";
        drive.Revision = "1.07";
        drive.VendorInfo = "050728";
        drive.DiscInTray = true;
        return drive;
    }
    void Start() { Sim.StartBuiltIn(); }

    test::TSimTransport Sim;

private:
    int nextLetter_ = 2;
};

TEST_F(DriveTest, IdentityTextsAsTheDriveReportsThem)
{
    sim::TSimDrive& maker = AddDrive();
    maker.VendorHardwareId = "A3";
    // Differs from the vendor value, so that the result below shows which of the two sources was
    // used.
    maker.InquiryHardwareId = "XX";
    sim::TSimDrive& other = AddDrive();
    other.Vendor = "PIONEER";
    other.Product = "DVD-RW  DVR-110D";
    // Built in pieces because a single literal would end at the NUL; the field still holds four
    // characters.
    other.Revision = std::string("1.") + '\0' + "1";
    other.InquiryHardwareId = "P1";
    Start();

    EXPECT_EQ(EnumerateCdDrives(), (std::vector<EDriveIndex>{0, 1}));
    EXPECT_TRUE(IsDriveIndexValid(1));
    EXPECT_FALSE(IsDriveIndexValid(2));
    EXPECT_EQ(ReadDriveModelName(0), "YOVA    DVD-RW YD-1608  ");  // blanks kept: 24 characters
    EXPECT_EQ(ReadDriveRevision(0), "1.07");
    EXPECT_EQ(ReadDriveVendorInfo(0), "050728");
    EXPECT_EQ(ReadDriveRevision(1), "1.");  // a NUL inside the field ends it

    const int inquiries = maker.CommandCount(0x12);
    EXPECT_EQ(ReadDriveHardwareId(0), "A3");
    EXPECT_EQ(maker.CommandCount(0x12), inquiries);  // the vendor reply decided: no INQUIRY
    EXPECT_EQ(ReadDriveHardwareId(1), "P1");         // no signature: INQUIRY bytes 38-39

    // The number counts this opcode's commands since the drive was added, so the count so far plus
    // one hits the next INQUIRY.
    other.Faults.push_back({0x12, other.CommandCount(0x12) + 1});
    EXPECT_EQ(ReadDriveHardwareId(1), "");
    EXPECT_EQ(ReadDriveModelName(7), "");  // out of range: nothing sent
}

TEST_F(DriveTest, NoDrivesNoIndexes)
{
    Start();
    EXPECT_TRUE(EnumerateCdDrives().empty());
    EXPECT_FALSE(IsDriveIndexValid(0));
}

TEST_F(DriveTest, VanishedDriveGivesEmptyTextsAndFalseResults)
{
    sim::TSimDrive& drive = AddDrive();
    Start();
    drive.Gone = true;
    BYTE page[VendorPageBufferSize] = {};
    EXPECT_EQ(ReadDriveModelName(0), "");
    EXPECT_EQ(ReadDriveHardwareId(0), "");
    EXPECT_FALSE(IsDriveReady(0));
    EXPECT_FALSE(QueryDriveCapability(0, page, 0));
    EXPECT_FALSE(ReadDriveChecksumPage(0, page));
}

TEST_F(DriveTest, ShortRepliesGiveShortTextsAndFalseResults)
{
    sim::TSimDrive& drive = AddDrive();
    // All items are off, but giving the drive a list at all makes it answer the capability page. A
    // drive left without one fails even the query for item 0.
    drive.CapabilityItems = std::array<bool, 13>{};
    drive.FirmwareChecksum = 0x1234;
    Start();
    // Set after the start, so that the scan still gets whole replies. In INQUIRY data the vendor
    // field starts at byte 8, so ten bytes carry just "YO", and the revision at byte 32 is cut off
    // entirely.
    drive.MaxReplyBytes = 10;
    EXPECT_EQ(ReadDriveModelName(0), "YO");  // the rest of the field was never sent
    EXPECT_EQ(ReadDriveRevision(0), "");
    EXPECT_EQ(ReadDriveHardwareId(0), "");
    drive.MaxReplyBytes = 2;  // the page signature alone, without its length byte
    BYTE page[VendorPageBufferSize] = {};
    // Item 0 asks only whether the page is there, for which the signature is enough. Item 5 needs
    // a byte that did not arrive, so it counts as not supported.
    EXPECT_TRUE(QueryDriveCapability(0, page, 0));
    EXPECT_FALSE(QueryDriveCapability(0, page, 5));
    BYTE sums[VendorPageBufferSize] = {};
    EXPECT_TRUE(ReadDriveChecksumPage(0, sums));
    EXPECT_EQ(sums[6], 0);  // the checksum bytes never came
}

TEST_F(DriveTest, TrayAndMedium)
{
    sim::TSimDrive& drive = AddDrive();
    Start();
    EXPECT_FALSE(IsTrayOpen(0));
    EXPECT_TRUE(IsMediaPresent(0));
    EXPECT_TRUE(SendOpenTray(0));
    EXPECT_TRUE(IsTrayOpen(0));
    EXPECT_FALSE(IsMediaPresent(0));
    EXPECT_TRUE(SendCloseTray(0));
    EXPECT_FALSE(drive.TrayOpen);
    drive.Faults.push_back({0x4A, drive.CommandCount(0x4A) + 1});
    EXPECT_FALSE(IsTrayOpen(0));  // no reply reads as a cleared one
}

TEST_F(DriveTest, CapabilityAndChecksumPages)
{
    sim::TSimDrive& drive = AddDrive();
    std::array<bool, 13> items{};
    items[5] = true;
    items[11] = true;
    drive.CapabilityItems = items;
    drive.FirmwareChecksum = 0xBEEF;
    sim::TSimDrive& plain = AddDrive();
    Start();
    BYTE page[VendorPageBufferSize] = {};

    // Valid items run from 0 to 12; the values on either side are refused before anything is sent.
    for (int item : {-1, 13}) {
        const int before = drive.CommandCount(0x5A);
        EXPECT_FALSE(QueryDriveCapability(0, page, item));
        EXPECT_EQ(drive.CommandCount(0x5A), before);
    }
    int before = drive.CommandCount(0x5A);
    EXPECT_TRUE(QueryDriveCapability(0, page, 0));
    EXPECT_EQ(drive.CommandCount(0x5A), before + 1);
    before = drive.CommandCount(0x5A);
    EXPECT_TRUE(QueryDriveCapability(0, page, 5));  // bit 4 of byte 5
    // A numbered item costs a second command, where item 0 took one.
    EXPECT_EQ(drive.CommandCount(0x5A), before + 2);
    EXPECT_FALSE(QueryDriveCapability(0, page, 4));
    // Items count from 1 at bit 0 of byte 5: item 5 is bit 4 there, and item 11 is ten bits on,
    // which is bit 2 of the next byte.
    EXPECT_TRUE(QueryDriveCapability(0, page, 11));  // bit 2 of byte 6

    BYTE sums[VendorPageBufferSize] = {};
    EXPECT_TRUE(ReadDriveChecksumPage(0, sums));
    EXPECT_EQ(sums[6], 0xBE);
    EXPECT_EQ(sums[7], 0xEF);

    BYTE none[VendorPageBufferSize] = {};
    EXPECT_FALSE(QueryDriveCapability(1, none, 0));
    EXPECT_FALSE(ReadDriveChecksumPage(1, none));
    EXPECT_EQ(plain.CommandCount(0x5A), 3);
}

TEST_F(DriveTest, CvtBlockWriteCommand)
{
    BYTE command[12];
    // The 16-bit values go in low byte first, 1234h as 34 12, and both appear twice. The block
    // number 3 is in byte 5 and the count 40, 28h, in the last byte.
    BuildCvtBlockCommand(command, 0x1234, 0x5678, 3, 40);
    const BYTE expected[12] = {0xFA, 0x34, 0x12, 0x78, 0x56, 0x03, 0x01, 0x34, 0x12, 0x78, 0x56, 0x28};
    EXPECT_EQ(std::vector<BYTE>(command, command + 12), std::vector<BYTE>(expected, expected + 12));

    sim::TSimDrive& drive = AddDrive();
    Start();
    std::vector<BYTE> block(16384, 1);
    EXPECT_TRUE(SendCvtBlock(0, block.data(), 0x1234, 0x5678, 3, 40));
    ASSERT_EQ(drive.CvtBlocks.size(), 1u);
    EXPECT_EQ(drive.CvtBlocks[0].Block, 3);
    EXPECT_EQ(drive.CvtBlocks[0].Count, 40);
    // The block holds 16384 bytes of value 1, so their sum equals its size.
    EXPECT_EQ(drive.CvtBlocks[0].DataSum, 16384 % 65536);
}

}  // namespace
}  // namespace yfs
