// SPDX-License-Identifier: MIT
#include "drive/drive_control.h"

#include <cstring>

#include "drive/atapi_transport.h"

namespace yfs {

namespace {

// Builds the fixed drive commands and sends them through the shared transport, one at a time.
// Commands without data report the transport's result directly. The status and vendor page reads
// ignore that result and judge the reply bytes instead. Nothing is cached, so each query goes to
// the drive again.
constexpr BYTE TestUnitReady[12] = {};
// Byte 4 holds the load/eject bit and the start bit: 03h loads the tray, 02h below ejects it. Byte
// 1 asks for an immediate reply, so good status does not mean the tray has stopped moving.
constexpr BYTE CloseTrayCommand[12] = {0x1B, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr BYTE OpenTrayCommand[12] = {0x1B, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Bytes 7 and 8 hold the allocation length, 0010h, which must match the 16-byte reply buffer in
// ReadMediaStatus.
constexpr BYTE EventStatusCommand[12] = {0x4A, 0x01, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
// Vendor pages; bytes 3 and 4 are the vendor signature "YO".
constexpr BYTE CapabilityPage[12] = {0x5A, 0x00, 0x34, 0x59, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr BYTE ChecksumPage[12] = {0x5A, 0x00, 0x34, 0x59, 0x4F, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr int LastCapabilityItem = 12;

bool HasVendorSignature(const BYTE* reply)
{
    return reply[0] == 'Y' && reply[1] == 'O';
}

// Asks for the page header, then for the whole page as long as its length byte says.
void ReadVendorPage(EDriveIndex drive, const BYTE command[12], BYTE* buffer)
{
    (void)SendAtapiCommand(drive, command, buffer, 8, SRB_DIR_IN);
    (void)SendAtapiCommand(drive, command, buffer, static_cast<WORD>(buffer[2] + 2), SRB_DIR_IN);
}

}  // namespace

bool IsDriveReady(EDriveIndex drive)
{
    return SendAtapiCommand(drive, TestUnitReady, nullptr, 0, 0);
}

bool SendCloseTray(EDriveIndex drive)
{
    return SendAtapiCommand(drive, CloseTrayCommand, nullptr, 0, 0);
}

bool SendOpenTray(EDriveIndex drive)
{
    return SendAtapiCommand(drive, OpenTrayCommand, nullptr, 0, 0);
}

BYTE ReadMediaStatus(EDriveIndex drive)
{
    // Zeroed so that a reply that never arrives reads as tray closed and no medium.
    BYTE reply[16] = {};
    (void)SendAtapiCommand(drive, EventStatusCommand, reply, sizeof reply, SRB_DIR_IN);
    return reply[5];
}

bool IsTrayOpen(EDriveIndex drive)
{
    return (ReadMediaStatus(drive) & 0x01) != 0;
}

bool IsMediaPresent(EDriveIndex drive)
{
    return (ReadMediaStatus(drive) & 0x02) != 0;
}

bool QueryDriveCapability(EDriveIndex drive, BYTE buffer[VendorPageBufferSize], int item)
{
    // Refused before anything is sent, so the buffer stays untouched.
    if (item < 0 || item > LastCapabilityItem) return false;
    (void)SendAtapiCommand(drive, CapabilityPage, buffer, 8, SRB_DIR_IN);
    if (!HasVendorSignature(buffer)) return false;
    // Item 0 only asks whether the drive answers with the signature, which the 8-byte header
    // already shows.
    if (item == 0) return true;
    (void)SendAtapiCommand(drive, CapabilityPage, buffer, static_cast<WORD>(buffer[2] + 2), SRB_DIR_IN);
    // Items 1 to 8 are bits 0 to 7 of byte 5, and items 9 to 12 are bits 0 to 3 of byte 6. With
    // byte 5 at 05h, items 1 and 3 are true.
    if (item <= 8) return (buffer[5] >> (item - 1)) & 1;
    return (buffer[6] >> (item - 9)) & 1;
}

// The buffer must have its full size: a length byte of 255 makes the second read 255 + 2 = 257
// bytes.
bool ReadDriveChecksumPage(EDriveIndex drive, BYTE buffer[VendorPageBufferSize])
{
    ReadVendorPage(drive, ChecksumPage, buffer);
    return HasVendorSignature(buffer);
}

void BuildCvtBlockCommand(BYTE command[12], std::uint16_t word1, std::uint16_t word2, std::uint32_t n, std::uint32_t c)
{
    const BYTE a0 = static_cast<BYTE>(word1), a1 = static_cast<BYTE>(word1 >> 8);
    const BYTE b0 = static_cast<BYTE>(word2), b1 = static_cast<BYTE>(word2 >> 8);
    // Both words go in low byte first, and twice: 1234h as word1 puts 34 12 in bytes 1-2 and again
    // in 7-8. Only the low bytes of n and c are sent, so 256 would go out as 0.
    const BYTE bytes[12] = {0xFA, a0, a1, b0, b1, static_cast<BYTE>(n), 0x01, a0, a1, b0, b1, static_cast<BYTE>(c)};
    std::memcpy(command, bytes, 12);
}

// The block must hold CvtBlockBytes bytes, since that length is sent whatever n and c are.
bool SendCvtBlock(EDriveIndex drive, const BYTE* block, std::uint16_t word1, std::uint16_t word2, std::uint32_t n,
                  std::uint32_t c)
{
    BYTE command[12];
    BuildCvtBlockCommand(command, word1, word2, n, c);
    // The drive only reads the block; the transport's buffer pointer is not const.
    return SendAtapiCommand(drive, command, const_cast<BYTE*>(block), static_cast<WORD>(CvtBlockBytes), SRB_DIR_OUT);
}

}  // namespace yfs
