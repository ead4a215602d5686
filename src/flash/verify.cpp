// SPDX-License-Identifier: MIT
#include "flash/verify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "firmware/error_messages.h"
#include "firmware/firmware_matching.h"
#include "flash/flash_window.h"

namespace yfs {

namespace {

// The read command carries the offset in two bytes and the bank in a byte of its own, so a flash
// address is split at 65536: address 0x2A300 is offset 0xA300 of bank 2.
constexpr std::uint32_t BankBytes = 65536;

// Returns false in every case, so a caller can report and fail in one statement. The box is shown
// in silent mode too, since Silent is not looked at here.
bool VerifyError(SFlashContext& c)
{
    c.Application.MessageBox(std::string(DefaultErrorMessages[ErrFlashVerify]), "Error", ui::MB_OK | ui::MB_ICONERROR, true);
    return false;
}

// The read-back method: the whole image read back, the reserved ranges of the copy cleared, and
// every byte compared.
bool VerifyByReadBack(SFlashContext& c, EDriveIndex drive)
{
    const SLoadedFirmware& f = c.Firmware;
    const std::uint32_t length = f.FirmwareDataLength;
    // ReadRomData writes whole pieces of 256 bytes, so the copy needs the rounded length: an image
    // of 1000 bytes needs 1024. The bytes past the image length are read but never compared.
    const std::size_t total = (std::size_t{length} + ReadRomPieceBytes - 1) / ReadRomPieceBytes * ReadRomPieceBytes;
    std::vector<std::uint8_t> copy(total, 0);
    if (!c.Silent) {
        PumpWindowMessages(c);
        AddLogLine(c, "Read ROM Data");
    }
    EnterPhase(c, EFlashPhase::ReadingBack);
    // A read that failed leaves nothing trustworthy in the copy: the flash is not verified.
    if (!ReadRomData(c, drive, copy.data())) return VerifyError(c);

    // Must come after the read, which would fill the ranges again, and before the comparison: the
    // drive keeps its own bytes in these blocks, and they would count as differences.
    ClearReservedRanges(copy, f.CurrentFirmware.ReserveBlocks);

    ui::TProgressBar& bar = c.ProgressBar1;
    bar.SetPosition(0);
    if (!c.Silent) {
        PumpWindowMessages(c);
        AddLogLine(c, "Checksum verifying");
    }
    EnterPhase(c, EFlashPhase::Comparing);
    const std::uint8_t* image = f.FirmwareData.data();
    // Bounds every access to the image below. An image vector shorter than the stated length fails
    // on the next line instead of being compared in part.
    const std::size_t compared = std::min<std::size_t>(length, f.FirmwareData.size());
    if (compared < length) return VerifyError(c);  // an image shorter than its length cannot be flashed whole
    const auto banks = static_cast<std::uint32_t>((compared + BankBytes - 1) / BankBytes);
    for (std::size_t i = 0; i < compared; ++i) {
        if (i % BankBytes == 0) EnterBank(c, static_cast<std::uint32_t>(i / BankBytes), banks);
        PumpWindowMessages(c);
        if (bar.Position() == bar.Max) bar.SetPosition(0);
        // Moves once for each full piece, first at i = 255; the bar starts again from 0 when it
        // reaches its maximum.
        if ((i + 1) % ReadRomPieceBytes == 0) bar.SetPosition(bar.Position() + static_cast<int>(ReadRomPieceBytes));
        if (copy[i] != image[i]) return VerifyError(c);
    }
    if (!c.Silent) {
        PumpWindowMessages(c);
        AddLogLine(c, "Verification finished");
    }
    return true;
}

}  // namespace

void BuildReadRomCommand(std::uint8_t command[12], std::uint32_t bank, std::uint32_t offset)
{
    // The offset goes high byte first: 0x1200 gives 0x12 in byte 6 and 0x00 in byte 7. The casts
    // drop higher bits, so the offset must stay below 65536 and the bank below 256.
    const std::uint8_t bytes[12] = {0x5A, 0x00, 0x38, 'Y', 'O', 0x11, static_cast<std::uint8_t>(offset >> 8),
                                    static_cast<std::uint8_t>(offset), 0x00, static_cast<std::uint8_t>(bank), 0x00,
                                    0x00};
    std::memcpy(command, bytes, sizeof bytes);
}

bool ReadRomData(SFlashContext& c, EDriveIndex drive, std::uint8_t* destination)
{
    const std::uint32_t total =
        (c.Firmware.FirmwareDataLength + ReadRomPieceBytes - 1) / ReadRomPieceBytes * ReadRomPieceBytes;
    ui::TProgressBar& bar = c.ProgressBar1;
    const std::uint32_t banks = (total + BankBytes - 1) / BankBytes;
    for (std::uint32_t b = 0; b < banks; ++b) {
        EnterBank(c, b, banks);
        // Only the last bank can be shorter: a total of 0x18000 gives 65536 and then 32768 bytes.
        // Both operands are multiples of 256, so each bank ends on a whole piece.
        const std::uint32_t size = std::min(total - b * BankBytes, BankBytes);
        for (std::uint32_t offset = 0; offset < size; offset += ReadRomPieceBytes) {
            PumpWindowMessages(c);
            if (bar.Position() == bar.Max)
                bar.SetPosition(static_cast<int>(ReadRomPieceBytes));
            else
                bar.SetPosition(bar.Position() + static_cast<int>(ReadRomPieceBytes));
            std::uint8_t command[12];
            BuildReadRomCommand(command, b, offset);
            // The banks are laid out without gaps: bank 1, offset 512 lands at byte 66048 of the
            // destination. After a failure, the pieces read before it stay there.
            if (!SendAtapiCommand(drive, command, destination + b * BankBytes + offset,
                                  static_cast<WORD>(ReadRomPieceBytes), SRB_DIR_IN))
                return false;
        }
    }
    return true;
}

bool VerifyFlash(SFlashContext& c, EDriveIndex drive, std::uint16_t expected)
{
    bool checksumPage = false;
    {
        auto buffer = std::make_unique<std::array<BYTE, VendorPageBufferSize>>();
        checksumPage = QueryDriveCapability(drive, buffer->data(), ChecksumCapabilityItem);
    }
    // The read-back compares with the image itself, so `expected` matters only on the checksum
    // path.
    if (!checksumPage) return VerifyByReadBack(c, drive);

    std::uint16_t checksum = 0;
    {
        auto buffer = std::make_unique<std::array<BYTE, VendorPageBufferSize>>();
        if (!ReadDriveChecksumPage(drive, buffer->data())) return VerifyError(c);
        // The page holds the checksum high byte first: 0x12 and 0x34 in bytes 6 and 7 give 0x1234.
        checksum = static_cast<std::uint16_t>((*buffer)[6] << 8 | (*buffer)[7]);
    }
    if (checksum != expected) return VerifyError(c);
    PumpWindowMessages(c);
    AddLogLine(c, "Verification finished");
    return true;
}

}  // namespace yfs
