// SPDX-License-Identifier: MIT
#include "drive/drive_listing.h"

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/pass_through_adapter.h"

namespace yfs {

namespace {

std::string DeviceOf(const TAtapiImp& transport, EDriveIndex index)
{
    // The row supplies the three address numbers, so a drive at adapter 1, target 0, LUN 0 reads
    // "1:0:0".
    const AtapiDeviceEntry& row = transport.Device(index);
    std::string device = std::to_string(row.Adapter) + ":" + std::to_string(row.Target) + ":" + std::to_string(row.Lun);
    // Only the built-in adapter knows which drive letter belongs to a row.
    if (transport.Provider() != EAspiProvider::BuiltInAdapter) return device;
    const TPassThroughAdapter& adapter = BuiltInPassThroughAdapter();
    for (int letter = 0; letter < PassThroughLetterCount; ++letter) {
        const SPassThroughDrive& drive = adapter.Drive(letter);
        // The adapter number alone identifies the drive, as the built-in adapter gives each drive
        // its own. InUse must be tested too: an unused row also holds adapter 0 and would match
        // the first drive.
        if (drive.InUse != 0 && drive.Adapter == row.Adapter)
            return device + " " + platform::ScsiPassThrough().DeviceName(letter);
    }
    return device;
}

}  // namespace

std::vector<SDriveListing> ListDrives()
{
    TAtapiImp& transport = AtapiTransport();
    const std::string provider =
        transport.Provider() == EAspiProvider::Library ? std::string(ProviderLibraryName) + " " + transport.ProviderPath()
                                                       : std::string("built-in adapter");
    std::vector<SDriveListing> list;
    for (EDriveIndex drive : EnumerateCdDrives()) {
        SDriveListing entry;
        entry.Index = drive;
        entry.Provider = provider;
        entry.Device = DeviceOf(transport, drive);
        // A drive that does not answer these queries stays in the list with empty texts.
        entry.Model = ReadDriveModelName(drive);
        entry.Revision = ReadDriveRevision(drive);
        entry.VendorInfo = ReadDriveVendorInfo(drive);
        entry.HardwareId = ReadDriveHardwareId(drive);
        // Both flags come from one status byte, so they describe the same moment. With 0x02, for
        // example, the tray is closed and a medium is present.
        const BYTE media = ReadMediaStatus(drive);
        entry.TrayOpen = (media & 0x01) != 0;
        entry.MediumPresent = (media & 0x02) != 0;
        list.push_back(entry);
    }
    return list;
}

}  // namespace yfs
