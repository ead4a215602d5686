// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>

#include "drive/pass_through_adapter.h"
#include "support/sim_transport.h"

namespace yfs {
namespace {

using platform::SCSI_IOCTL_DATA_IN;
using platform::SCSI_IOCTL_DATA_OUT;
using platform::SCSI_IOCTL_DATA_UNSPECIFIED;

// Runs the pass-through adapter against simulated drives that are reached by drive letter. Letters
// are zero-based from A, so 2 is C and 4 is E. A test first adds its drives to `sim.PassThrough`,
// because start-up gives out the adapter numbers once. It then either hands request blocks
// straight to the adapter or starts a transport with `StartBuiltIn` and goes through
// `SendAtapiCommand`. What came out at the far end is read back from the recorded requests, the
// command counts and the number of open handles.
constexpr int E = 4, G = 6;
constexpr BYTE TestUnitReady[12] = {};

// The value-initialised block leaves target and LUN at 0, the address at which the adapter keeps
// each drive. The block stores only the pointer to the buffer, so the caller's array must outlive
// the send. Twelve bytes are read from `cdb` whatever its real length, since an array parameter
// does not enforce its size.
SRB_ExecSCSICmd ExecBlock(BYTE adapter, const BYTE cdb[12], BYTE flags, BYTE* buffer, DWORD length)
{
    SRB_ExecSCSICmd b{};
    b.SRB_Cmd = SC_EXEC_SCSI_CMD;
    b.SRB_HaId = adapter;
    b.SRB_Flags = flags;
    b.SRB_BufLen = length;
    b.SRB_BufPointer = buffer;
    b.SRB_SenseLen = SENSE_LEN;
    b.SRB_CDBLen = 12;
    std::memcpy(b.CDBByte, cdb, 12);
    return b;
}

// G is added before E, yet E must become adapter 0 and G adapter 1: the numbers follow the
// letters, not the order of discovery. The hard disk on D takes no number, or E would be 1.
TEST(PassThroughAdapter, EachCdRomLetterIsAnAdapterInLetterOrder)
{
    test::TSimTransport sim;
    sim.PassThrough.AddDrive(G).Product = "on G";
    sim.PassThrough.AddDrive(E).Product = "on E";
    sim.PassThrough.AddOtherDrive(3);  // a hard disk on D
    TPassThroughAdapter& adapter = sim.Adapter();
    EXPECT_EQ(adapter.PassThroughInit(), 2);
    // The high byte is the status (01h, completed) and the low byte the number of adapters, here
    // 2.
    EXPECT_EQ(adapter.PassThroughSupportInfo(), 0x0102u);
    EXPECT_EQ(adapter.Drive(E).Adapter, 0);
    EXPECT_EQ(adapter.Drive(G).Adapter, 1);
    EXPECT_EQ(adapter.Drive(E).InUse, 1u);
    // In INQUIRY data the product name follows 8 header bytes and 8 vendor bytes, hence offset 16.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(adapter.Drive(E).InquiryData.data()) + 16, 4), "on E");
    // Later calls do nothing.
    EXPECT_EQ(adapter.PassThroughInit(), 0);
    EXPECT_EQ(adapter.Drive(G).Adapter, 1);
    // The start-up INQUIRY: 6-byte command, 100 bytes in, 24 sense bytes, 2 seconds.
    const auto& inquiry = sim.PassThrough.Requests.front();
    EXPECT_EQ(inquiry.CdbLength, 6);
    EXPECT_EQ(inquiry.SenseInfoLength, 24);
    EXPECT_EQ(inquiry.DataIn, SCSI_IOCTL_DATA_IN);
    EXPECT_EQ(inquiry.DataTransferLength, 100u);
    EXPECT_EQ(inquiry.TimeOutValue, 2u);
    // Byte 4 of the INQUIRY command is the allocation length: 64h is 100, and must agree with the
    // transfer length above.
    EXPECT_EQ(inquiry.Cdb[4], 0x64);
    EXPECT_EQ(sim.PassThrough.OpenHandles(), 0);
}

TEST(PassThroughAdapter, NoCdRomLetterMeansNoAdapter)
{
    test::TSimTransport sim;
    sim.PassThrough.AddOtherDrive(2);
    TPassThroughAdapter& adapter = sim.Adapter();
    EXPECT_EQ(adapter.PassThroughSupportInfo(), 0xE800u);  // before start-up: no adapters
    EXPECT_EQ(adapter.PassThroughInit(), 0);
    // Adapter number 0 is always counted, so one adapter is reported even without a drive; the
    // transport never installs the adapter then.
    EXPECT_EQ(adapter.PassThroughSupportInfo(), 0x0101u);
    TAtapiImp& transport = sim.StartBuiltIn();
    EXPECT_EQ(transport.Provider(), EAspiProvider::None);
}

TEST(PassThroughAdapter, RequestsOtherThanCommands)
{
    test::TSimTransport sim;
    // Letters C to F become adapters 0 to 3, so 3 is the last valid number and 4 the first invalid
    // one.
    for (int letter = 2; letter < 6; ++letter) sim.PassThrough.AddDrive(letter);
    TPassThroughAdapter& adapter = sim.Adapter();
    ASSERT_EQ(adapter.PassThroughInit(), 4);

    SRB_HAInquiry ha{};
    ha.SRB_Cmd = SC_HA_INQUIRY;
    ha.SRB_HaId = 3;
    EXPECT_EQ(adapter.PassThroughSendCommand(&ha), SS_COMP);
    EXPECT_EQ(ha.HA_Count, 4);
    EXPECT_EQ(ha.HA_SCSI_ID, 7);
    // The two name fields are 16 bytes padded with spaces, with no room for a NUL here, so the
    // strings are built with an explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ha.HA_ManagerId), 16), "OVASPI v0.000001");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(ha.HA_Identifier), 16), "SCSI Adapter 3  ");
    EXPECT_EQ(ha.HA_Unique[3], 8);
    EXPECT_EQ(ha.HA_Unique[6], 0x01);  // 0x10000 little-endian in bytes 4-7
    ha.SRB_HaId = 4;
    EXPECT_EQ(adapter.PassThroughSendCommand(&ha), SS_INVALID_HA);
    // The status has to reach the caller both ways, as the return value and in the block.
    EXPECT_EQ(ha.SRB_Status, SS_INVALID_HA);

    SRB_GDEVBlock dev{};
    dev.SRB_Cmd = SC_GET_DEV_TYPE;
    dev.SRB_HaId = 0;
    EXPECT_EQ(adapter.PassThroughSendCommand(&dev), SS_COMP);
    EXPECT_EQ(dev.SRB_DeviceType, DTYPE_CDROM);
    // The block is used again while it still says CD-ROM, so the check for the unknown type shows
    // that a failed query overwrites the old answer.
    dev.SRB_Target = 1;  // every drive is at target 0
    EXPECT_EQ(adapter.PassThroughSendCommand(&dev), SS_NO_DEVICE);
    EXPECT_EQ(dev.SRB_DeviceType, DTYPE_UNKNOWN);

    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    EXPECT_EQ(adapter.PassThroughSendCommand(&abort), SS_ERR);
    EXPECT_EQ(abort.SRB_Status, SS_ERR);
    EXPECT_EQ(adapter.PassThroughSendCommand(nullptr), SS_ERR);
}

TEST(PassThroughAdapter, CommandRequestFieldsAndOneOpenPerCommand)
{
    test::TSimTransport sim;
    sim.PassThrough.AddDrive(2).DiscInTray = true;
    TPassThroughAdapter& adapter = sim.Adapter();
    adapter.PassThroughInit();
    struct Case {
        BYTE Flags;
        std::uint8_t DataIn;
    };
    // The direction flags alone choose the transfer direction; the event flag is set in each case
    // and must not affect it. With no direction flag the length is 0 and the direction is
    // "unspecified".
    for (const Case c : {Case{SRB_DIR_OUT | SRB_EVENT_NOTIFY, SCSI_IOCTL_DATA_OUT},
                         Case{SRB_EVENT_NOTIFY, SCSI_IOCTL_DATA_UNSPECIFIED},
                         Case{SRB_DIR_IN | SRB_EVENT_NOTIFY, SCSI_IOCTL_DATA_IN}}) {
        BYTE data[8] = {};
        auto block = ExecBlock(0, TestUnitReady, c.Flags, data, c.Flags == SRB_EVENT_NOTIFY ? 0 : 8);
        // Start-up has opened the drive already, so the opens are counted from here.
        const int opens = sim.PassThrough.OpenCount;
        adapter.PassThroughSendCommand(&block);
        const auto& request = sim.PassThrough.Requests.back();
        EXPECT_EQ(request.DataIn, c.DataIn);
        // The length covers the bare structure only; the sense buffer lies outside it and is found
        // through the offset checked below.
        EXPECT_EQ(request.Length, sizeof(platform::SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(request.TimeOutValue, 30u);
        EXPECT_EQ(request.SenseInfoOffset, platform::SenseBufOffset);
        EXPECT_EQ(request.CdbLength, 12);
        EXPECT_EQ(request.SenseInfoLength, SENSE_LEN);
        EXPECT_EQ(sim.PassThrough.OpenCount, opens + 1);
        EXPECT_EQ(sim.PassThrough.OpenHandles(), 0);
    }
}

// A unit attention makes the adapter send a fresh INQUIRY and then the command once more. The
// caller sees only the result of the second attempt.
TEST(PassThroughAdapter, MediumChangeIsRetriedOnceAfterAFreshInquiry)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.PassThrough.AddDrive(2);
    drive.DiscInTray = true;
    sim.StartBuiltIn();
    const int inquiries = drive.CommandCount(0x12);

    drive.UnitAttentionPending = true;
    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(drive.CommandCount(0x12), inquiries + 1);
    EXPECT_EQ(sim.Adapter().Drive(2).Adapter, 0);

    // Changed twice in a row: the retry fails too, and there is no third attempt.
    drive.Faults.push_back({0x00, drive.CommandCount(0x00) + 1, {0x06, 0x28, 0x00}});
    // A fault names an opcode, which of its occurrences fails, and the sense to return.
    // Occurrences count from the start of the simulation, so with n commands sent so far the two
    // faults hit n+1, the first attempt, and n+2, the retry. Sense 06/28/00 reports a possible
    // medium change.
    drive.Faults.push_back({0x00, drive.CommandCount(0x00) + 2, {0x06, 0x28, 0x00}});
    const int tests = drive.CommandCount(0x00);
    EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    // A third attempt would meet no fault and succeed, so both the count and the false result
    // above would give it away.
    EXPECT_EQ(drive.CommandCount(0x00), tests + 2);
    EXPECT_EQ(sim.PassThrough.OpenHandles(), 0);
}

TEST(PassThroughAdapter, VanishedDriveFailsCleanly)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.PassThrough.AddDrive(2);
    drive.DiscInTray = true;
    sim.StartBuiltIn();
    // Set after start-up, so the drive is already listed. Otherwise index 0 would be out of range
    // and no open would be tried at all.
    drive.Gone = true;
    EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_LT(sim.Clock.NowMs(), 1000u);  // lasting open errors are not retried for ten seconds
    EXPECT_EQ(sim.PassThrough.OpenHandles(), 0);
}

TEST(PassThroughAdapter, BusyDriveIsOpenedAgain)
{
    test::TSimTransport sim;
    sim.PassThrough.AddDrive(2).DiscInTray = true;
    sim.StartBuiltIn();
    // Set after start-up too, so that the command and not the drive scan uses up the failures. The
    // counter drops with each failed open of C, and success therefore needs at least a fourth
    // open.
    sim.PassThrough.FailingOpens[2] = 3;
    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(sim.PassThrough.FailingOpens[2], 0);
}

}  // namespace
}  // namespace yfs
