// SPDX-License-Identifier: MIT
// Every command block the updater's drive layer sends, as bytes on the bus: each row is written
// out from the command tables, and the request the built-in adapter hands to the pass-through
// call must carry exactly these bytes, this direction and this length.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/drive_wait.h"
#include "support/sim_transport.h"

namespace yfs {
namespace {

using TBytes = std::vector<std::uint8_t>;

struct SRow {
    const char* name;
    std::function<void()> send;
    TBytes cdb;
    std::uint8_t dataIn;  // SCSI_IOCTL_DATA_IN 1, OUT 0, UNSPECIFIED 2
    std::uint32_t length;
};

TEST(CommandBlocks, EveryBlockOnTheBusByteForByte)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.PassThrough.AddDrive(2);
    drive.DiscInTray = true;
    drive.VendorHardwareId = "A3";
    sim.StartBuiltIn();
    std::array<BYTE, VendorPageBufferSize> page{};
    std::vector<BYTE> block(CvtBlockBytes, 0x5A);

    const SRow rows[] = {
        {"INQUIRY of the scan", nullptr, {0x12, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 36},
        {"TEST UNIT READY", [] { (void)IsDriveReady(0); }, TBytes(12, 0x00), 2, 0},
        {"START STOP UNIT close", [] { (void)SendCloseTray(0); },
         {0x1B, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2, 0},
        {"START STOP UNIT open", [] { (void)SendOpenTray(0); },
         {0x1B, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 2, 0},
        {"GET EVENT STATUS NOTIFICATION", [] { (void)ReadMediaStatus(0); },
         {0x4A, 0x01, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00}, 1, 16},
        {"INQUIRY 255", [] { (void)ReadDriveModelName(0); },
         {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 255},
        {"vendor hardware-ID query", [] { (void)ReadDriveHardwareId(0); },
         {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x10, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00}, 1, 20},
        {"capability page", [&page] { (void)QueryDriveCapability(0, page.data(), 0); },
         {0x5A, 0x00, 0x34, 0x59, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 8},
        {"checksum page", [&page] { (void)ReadDriveChecksumPage(0, page.data()); },
         {0x5A, 0x00, 0x34, 0x59, 0x4F, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1, 8},
        {"CVT block 3 of 40", [&block] { (void)SendCvtBlock(0, block.data(), 0x1234, 0xABCD, 3, 40); },
         {0xFA, 0x34, 0x12, 0xCD, 0xAB, 0x03, 0x01, 0x34, 0x12, 0xCD, 0xAB, 0x28}, 0, 16384},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.send) {
            sim.PassThrough.Requests.clear();
            row.send();
        }
        ASSERT_FALSE(sim.PassThrough.Requests.empty());
        // The scan's INQUIRY is the first request the adapter made for a command.
        const auto& request = row.send ? sim.PassThrough.Requests.front() : sim.PassThrough.Requests.back();
        const TBytes sent(request.Cdb, request.Cdb + 12);
        EXPECT_EQ(sent, row.cdb);
        EXPECT_EQ(request.CdbLength, 12);
        EXPECT_EQ(request.DataIn, row.dataIn);
        EXPECT_EQ(request.DataTransferLength, row.length);
    }
}

}  // namespace
}  // namespace yfs
