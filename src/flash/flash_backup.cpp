// SPDX-License-Identifier: MIT
#include "flash/flash_backup.h"

#include "flash/flash_table.h"

#include <algorithm>
#include <cstdio>

#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"
#include "platform/sense_data.h"
#include "firmware/yfs_parameter.h"
#include "flash/verify.h"

namespace yfs {

namespace {

// Copies a drive's flash into memory, tells which firmware kinds cannot be read back, and collects
// the identity stored with a backup. A read gives either the full length asked for or no bytes and
// a failure text. ReadDriveFlash does not consult BackupRefusal, so the caller has to ask that
// first.
constexpr std::uint32_t BankBytes = 65536;

}  // namespace

SFlashCopy ReadDriveFlash(EDriveIndex drive, std::uint32_t length)
{
    SFlashCopy copy;
    if (length == 0) {
        copy.Failure = "nothing to read: the length is 0";
        return copy;
    }
    if (length > MostFlashBytes) {
        copy.Failure = "the read command reaches 16 MiB of flash at most (256 banks of 64 KiB)";
        return copy;
    }
    // The drive is read in whole pieces, so the length is rounded up and the surplus cut off at
    // the end: 1000 bytes are read as 1024.
    const std::uint32_t total = (length + ReadRomPieceBytes - 1) / ReadRomPieceBytes * ReadRomPieceBytes;
    copy.Bytes.assign(total, 0);
    for (std::uint32_t at = 0; at < total; at += ReadRomPieceBytes) {
        // Flash address 0x12300 becomes bank 1, offset 2300h. As 256 divides the bank size, no
        // piece crosses into the next bank.
        const std::uint32_t bank = at / BankBytes;
        const std::uint32_t offset = at % BankBytes;
        std::uint8_t command[12];
        BuildReadRomCommand(command, bank, offset);
        if (!SendAtapiCommand(drive, command, copy.Bytes.data() + at, static_cast<WORD>(ReadRomPieceBytes),
                              SRB_DIR_IN)) {
            const SSenseData decoded = AtapiTransport().LastSense();
            char where[96];
            std::snprintf(where, sizeof where, "the drive refused the read of bank %u at offset %04Xh", bank, offset);
            std::string text = where;
            if (decoded.Present) {
                char codes[32];
                std::snprintf(codes, sizeof codes, " (sense %X/%02X/%02X)", decoded.Key, decoded.Asc, decoded.Ascq);
                text += codes;
            }
            // Drops the pieces already read, so that a partial copy cannot pass for a backup.
            copy.Bytes.clear();
            copy.Failure = text;
            return copy;
        }
    }
    copy.Bytes.resize(length);
    return copy;
}

std::optional<std::string> BackupRefusal(bool cvt, std::uint8_t type)
{
    // Tested first because the ATAPI type has no meaning for a CVT image.
    if (cvt) return std::string("a CVT drive has no command to read its flash: no backup can be taken");
    const SAtapiFlashEntry* entry = FindAtapiFlashEntry(type);
    if (entry == nullptr)
        return "flash type " + std::to_string(type) + " has no command to read the flash: no backup can be taken";
    if (entry->BackupRefusal != nullptr) return std::string(entry->BackupRefusal);
    return std::nullopt;
}

SBackupDescription DescribeDriveBackup(EDriveIndex drive, std::optional<std::string> flashType)
{
    SBackupDescription description;
    description.Model = ReadDriveModelName(drive);
    description.Revision = ReadDriveRevision(drive);
    description.HardwareId = ReadDriveHardwareId(drive);
    // Not asked of the drive: the caller's value is passed on, and stays empty when unknown.
    description.FlashType = std::move(flashType);
    return description;
}

}  // namespace yfs
