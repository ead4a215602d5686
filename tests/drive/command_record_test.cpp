// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/atapi_transport.h"
#include "drive/command_names.h"
#include "drive/command_record.h"
#include "support/sim_transport.h"

namespace yfs {
namespace {

// Checks how a finished drive command is told to people, as a trace line and as a failure text,
// and which failure the transport remembers. The first two tests format hand-made records and look
// up single codes, without a drive. The last one sends commands through the built-in adapter to a
// simulated drive, collects a trace line for each from the observer, and follows the remembered
// failure through being set, kept, cleared and replaced. This helper compares beginnings, so that
// those lines need not state their times.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Sets just the four fields that the tests here share; the rest keep their defaults until a test
// changes them. A short brace list for the command block is filled up with zeros, so {0xFD, 0x01}
// still prints as twelve bytes.
SCommandRecord Record(std::array<BYTE, 12> cdb, BYTE direction, DWORD length, BYTE srb)
{
    SCommandRecord r;
    r.Cdb = cdb;
    r.Direction = direction;
    r.Length = length;
    r.SrbStatus = srb;
    return r;
}

// Present is what makes the record count as having sense data. Byte2 equals the key here, which
// means that the flag bits above the key in that byte are clear.
SSenseData Sense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq)
{
    SSenseData s;
    s.Present = true;
    s.Byte2 = key;
    s.Key = key;
    s.Asc = asc;
    s.Ascq = ascq;
    return s;
}

TEST(CommandRecord, TraceLinesAndFailureTexts)
{
    const std::array<BYTE, 12> write{0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x01, 0xFF, 0xFE, 0x00, 0x00};
    const std::array<BYTE, 12> ready{};

    SCommandRecord good = Record(write, SRB_DIR_OUT, 65534, SS_COMP);
    good.StartMs = 1200;
    good.DurationMs = 15;
    EXPECT_EQ(FormatTraceLine(good), "5A 00 38 59 4F A0 05 01 FF FE 00 00 out 65534 GOOD at 1200ms took 15ms");

    // SS_ERR with sense data reads as CHECK followed by key/ASC/ASCQ, while the records below
    // without sense read as ERROR with the request status. A direction of 0 prints as "none".
    SCommandRecord busy = Record(ready, 0, 0, SS_ERR);
    busy.Sense = Sense(0x02, 0x04, 0x08);
    busy.StartMs = 1715;
    busy.DurationMs = 1;
    EXPECT_EQ(FormatTraceLine(busy), "00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/04/08 at 1715ms took 1ms");
    EXPECT_EQ(DescribeFailedCommand(busy),
              "command 00h (TEST UNIT READY) failed: CHECK CONDITION, sense NOT READY (2), 04/08 LOGICAL UNIT NOT "
              "READY, LONG WRITE IN PROGRESS");

    SCommandRecord refused = Record(write, SRB_DIR_OUT, 65534, SS_ERR);
    refused.Sense = Sense(0x03, 0x0C, 0x00);
    EXPECT_EQ(DescribeFailedCommand(refused),
              "command 5Ah (vendor YO class 38h function A0h) failed: CHECK CONDITION, sense MEDIUM ERROR (3), 0C/00 "
              "WRITE ERROR");

    // Without sense data the failure text falls back on the layers below the drive: the request
    // status, then the host status if there is one.
    SCommandRecord lost = Record(write, SRB_DIR_OUT, 65534, SS_ERR);
    lost.HostStatus = 0x11;
    lost.StartMs = 2000;
    lost.DurationMs = 3;
    EXPECT_EQ(FormatTraceLine(lost),
              "5A 00 38 59 4F A0 05 01 FF FE 00 00 out 65534 ERROR SS_ERR HASTAT_SEL_TO at 2000ms took 3ms");
    EXPECT_EQ(DescribeFailedCommand(lost),
              "command 5Ah (vendor YO class 38h function A0h) failed: request SS_ERR, host HASTAT_SEL_TO, no sense data");

    // The timeout takes over the failure text, which then leaves out the request status and the
    // missing sense data. The trace line keeps SS_ERR and adds TIMED-OUT at its end.
    SCommandRecord silent = Record({0xFD, 0x01}, SRB_DIR_OUT, 16384, SS_ERR);
    silent.TimedOut = true;
    silent.DurationMs = 60000;
    EXPECT_EQ(FormatTraceLine(silent),
              "FD 01 00 00 00 00 00 00 00 00 00 00 out 16384 ERROR SS_ERR at 0ms took 60000ms TIMED-OUT");
    EXPECT_EQ(DescribeFailedCommand(silent),
              "command FDh (ALI BLOCK WRITE) failed: no answer within the transport's wait, the command was aborted");

    // The built-in adapter's control call failed: the system's error, by its name.
    SCommandRecord denied = Record({0x12, 0x00, 0x00, 0x00, 0x24}, SRB_DIR_IN, 36, SS_ERR);
    denied.PlatformError = 5;
    denied.DurationMs = 1;
    EXPECT_EQ(FormatTraceLine(denied),
              "12 00 00 00 24 00 00 00 00 00 00 00 in 36 ERROR SS_ERR ERROR_ACCESS_DENIED at 0ms took 1ms");
    EXPECT_EQ(DescribeFailedCommand(denied),
              "command 12h (INQUIRY) failed: request SS_ERR, system error ERROR_ACCESS_DENIED, no sense data");
}

TEST(CommandRecord, NamesOfCodes)
{
    const std::array<BYTE, 12> unknown{0x77};
    EXPECT_EQ(CommandName(unknown.data()), "opcode 77h");
    // The opcode alone does not decide the name: this block and the next both begin with 5Ah, yet
    // one is named as a vendor command and the other as MODE SENSE(10).
    const std::array<BYTE, 12> page{0x5A, 0x00, 0x34, 0x59, 0x4F, 0x0B};
    EXPECT_EQ(CommandName(page.data()), "vendor YO class 34h function 0Bh");
    const std::array<BYTE, 12> modeSense{0x5A, 0x00, 0x3F};
    EXPECT_EQ(CommandName(modeSense.data()), "MODE SENSE(10)");
    EXPECT_EQ(SenseKeyName(0x5), "ILLEGAL REQUEST");
    // Codes without a name fall back in different ways: a sense key, an opcode or a system error
    // gives its number, but an unknown ASC gives an empty text. An unlisted ASCQ falls back to the
    // general text of its ASC, as 04/05 does here.
    EXPECT_EQ(SenseKeyName(0xF), "0Fh");
    EXPECT_EQ(AdditionalSenseName(0x3A, 0x02), "MEDIUM NOT PRESENT");
    EXPECT_EQ(AdditionalSenseName(0x04, 0x05), "LOGICAL UNIT NOT READY");
    EXPECT_EQ(AdditionalSenseName(0x24, 0x00), "INVALID FIELD IN CDB");
    EXPECT_EQ(AdditionalSenseName(0x99, 0x00), "");
    EXPECT_EQ(SrbStatusName(SS_NO_DEVICE), "SS_NO_DEVICE");
    EXPECT_EQ(HostStatusName(0x09), "HASTAT_TIMEOUT");
    EXPECT_EQ(TargetStatusName(0x02), "CHECK CONDITION");
    EXPECT_EQ(PlatformErrorName(1110), "ERROR_MEDIA_CHANGED");
    EXPECT_EQ(PlatformErrorName(121), "ERROR_SEM_TIMEOUT");
    EXPECT_EQ(PlatformErrorName(9999), "error 9999");
}

TEST(CommandRecord, TheTransportTellsEveryCommandAndKeepsTheLastFailure)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.PassThrough.AddDrive(2);
    drive.DiscInTray = false;
    // Makes the writes below, with opcode 5Ah and A0h in byte 5, fail with sense 3/0C/00. The
    // other commands are not touched by it.
    drive.Faults.push_back({0x5A, 1, {0x03, 0x0C, 0x00}, false, 0xA0});
    std::vector<std::string> lines;
    // Set before the start, because the adapter already sends an INQUIRY when it scans for drives,
    // and the first line collected must be that one.
    sim.CommandObserver = [&lines](const SCommandRecord& r) { lines.push_back(FormatTraceLine(r)); };
    TAtapiImp& transport = sim.StartBuiltIn();
    ASSERT_EQ(transport.DeviceCount(), 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(lines.front(), "12 00 00 00 24 00 00 00 00 00 00 00 in 36 GOOD at ")) << lines.front();
    EXPECT_FALSE(transport.LastFailedCommand().has_value());

    // Drops the lines of the scan, so that the indexes below count from the first command sent
    // here.
    lines.clear();
    const BYTE ready[12] = {};
    EXPECT_FALSE(SendAtapiCommand(0, ready, nullptr, 0, 0));  // no disc: NOT READY, not kept
    EXPECT_FALSE(transport.LastFailedCommand().has_value());
    BYTE data[512] = {};
    const BYTE write[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00};
    EXPECT_FALSE(SendAtapiCommand(0, write, data, sizeof data, SRB_DIR_OUT));
    EXPECT_FALSE(SendAtapiCommand(0, ready, nullptr, 0, 0));  // a later NOT READY keeps the write

    // The observer hears of NOT READY answers too, although they are not remembered as failures:
    // three commands were sent, so there are three lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(StartsWith(lines[0], "00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/3A/01 at ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "5A 00 38 59 4F A0 05 00 02 00 00 00 out 512 CHECK 3/0C/00 at ")) << lines[1];
    ASSERT_TRUE(transport.LastFailedCommand().has_value());
    EXPECT_EQ(DescribeFailedCommand(*transport.LastFailedCommand()),
              "command 5Ah (vendor YO class 38h function A0h) failed: CHECK CONDITION, sense MEDIUM ERROR (3), 0C/00 "
              "WRITE ERROR");
    transport.ClearLastFailedCommand();
    EXPECT_FALSE(transport.LastFailedCommand().has_value());

    // A command that goes through after a failure means the failure did not stop anything.
    EXPECT_FALSE(SendAtapiCommand(0, write, data, sizeof data, SRB_DIR_OUT));
    // Byte 4 is the allocation length, 24h = 36, and matches the length passed to the call. The
    // bytes left out are zero.
    const BYTE inquiry[12] = {0x12, 0x00, 0x00, 0x00, 0x24};
    ASSERT_TRUE(SendAtapiCommand(0, inquiry, data, 36, SRB_DIR_IN));
    EXPECT_FALSE(transport.LastFailedCommand().has_value());

    // The drive leaves: the control call fails on its stale handle, and the drive can no longer
    // be opened for the one retry; the system's error is in the record.
    drive.Gone = true;
    EXPECT_FALSE(SendAtapiCommand(0, inquiry, data, 36, SRB_DIR_IN));
    ASSERT_TRUE(transport.LastFailedCommand().has_value());
    EXPECT_EQ(DescribeFailedCommand(*transport.LastFailedCommand()),
              "command 12h (INQUIRY) failed: request SS_ERR, system error ERROR_FILE_NOT_FOUND, no sense data");
    EXPECT_TRUE(StartsWith(lines.back(), "12 00 00 00 24 00 00 00 00 00 00 00 in 36 ERROR SS_ERR ERROR_FILE_NOT_FOUND at "))
        << lines.back();
}

}  // namespace
}  // namespace yfs
