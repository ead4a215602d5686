// SPDX-License-Identifier: MIT
#pragma once
// The maker's drive as the 9x family sees it: behind the simulated ASPI provider (that family has
// no built-in adapter), with its registry key holding revision 1.07 and the auto-insert
// notification, and a checksum page.

#include <array>
#include <cstdint>
#include <string>

#include "platform/registry.h"
#include "support/sim_transport.h"

namespace yfs::test {

inline const std::string Win9xDriveKey = "Enum\\SCSI\\YOVA____DVD-RW_YD-1608__1\\A&0";

inline sim::TSimDrive& AddWin9xMakersDrive(TSimTransport& sim, platform::TMemoryRegistry& registry,
                                           std::uint8_t autoInsert)
{
    registry.SetValue(Win9xDriveKey, "RevisionLevel", {platform::REG_SZ, {'1', '.', '0', '7', 0}});
    registry.SetValue(Win9xDriveKey, "AutoInsertNotification", {platform::REG_BINARY, {autoInsert}});
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 1, 0);
    drive.Vendor = "YOVA";
    drive.Product = "DVD-RW YD-1608";
    drive.Revision = "1.07";
    drive.VendorHardwareId = "A3";
    std::array<bool, 13> items{};
    items[11] = true;
    drive.CapabilityItems = items;
    return drive;
}

}  // namespace yfs::test
