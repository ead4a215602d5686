// SPDX-License-Identifier: MIT
// ALI controllers: the image in 16 KiB blocks, no commit; the drive is waited for afterwards.

#include <algorithm>
#include <cstdio>

#include "drive/atapi_transport.h"
#include "firmware/firmware_identity.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"

namespace yfs {

namespace {

// Checks that an image splits into a sendable number of blocks, then sends them in order, one
// command each, with checksums of the block and of the whole image. The flash procedure runs the
// check itself, so an unsuitable image is refused before the first command. The first failed
// command ends the procedure without a retry.
constexpr std::uint32_t AliBlockBytes = 16384;
constexpr std::uint32_t BlocksPerBank = 65536 / AliBlockBytes;
constexpr std::uint32_t AliMostBlocks = 255;  // block numbers and the count travel in one byte

}  // namespace

TFlashResult CheckAliFirmware(SFlashContext& context)
{
    const std::span<std::uint8_t> image = FlashImage(context);
    // The division rounds down: 40000 bytes give 2 blocks and a tail of 7232 bytes, which is
    // examined below.
    const std::uint32_t blockCount = static_cast<std::uint32_t>(image.size() / AliBlockBytes);
    if (blockCount == 0) return NoBlockText;
    if (blockCount > AliMostBlocks) return TooManyBlocksText;
    // A final part shorter than a block is never sent: it may only hold zero bytes.
    const auto tail = image.subspan(std::size_t{blockCount} * AliBlockBytes);
    if (std::any_of(tail.begin(), tail.end(), [](std::uint8_t b) { return b != 0; })) return UnsentTailText;
    return std::nullopt;
}

TFlashResult AtapiFlashAli(SFlashContext& context, EDriveIndex drive)
{
    if (auto refused = CheckAliFirmware(context)) return refused;
    const std::span<std::uint8_t> image = FlashImage(context);
    const std::uint32_t blockCount = static_cast<std::uint32_t>(image.size() / AliBlockBytes);

    int bank = 0;
    const std::uint16_t imageSum = CheckSum16(image.data(), image.size());
    // Bytes 6 to 10 are filled in for each block: block checksum, then image checksum, both high
    // byte first, then the block number counted from 1. The last byte is the total, which fits
    // because the check allows 255 at most.
    BYTE block[12] = {0xFD, 0x07, 'D', 'E', 'Z', 'A', 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<BYTE>(blockCount)};
    ShowWarningBanner(context);
    EnterPhase(context, EFlashPhase::Writing);

    char local[TextBufferSize];
    char* text = context.TextBuffer != nullptr ? context.TextBuffer : local;
    ui::TProgressBar& bar = context.ProgressBar1;
    for (std::uint32_t j = 0; j < blockCount; ++j) {
        PumpWindowMessages(context);
        // The bar doubles as the address within the bank. From 0 with a Max of 65536, the first
        // block logs 3FFFh and the fourth FFFFh; the fifth finds the bar full, restarts it at
        // 16384 and moves to bank 1.
        if (bar.Position() == bar.Max) {
            bar.SetPosition(static_cast<int>(AliBlockBytes));
            ++bank;
        } else {
            bar.SetPosition(bar.Position() + static_cast<int>(AliBlockBytes));
        }
        // Rounded up so that a partly filled last bank counts: 17 blocks make 5 banks.
        EnterBank(context, static_cast<std::uint32_t>(bank), (blockCount + BlocksPerBank - 1) / BlocksPerBank);
        DeleteFirstLogLine(context);
        std::snprintf(text, TextBufferSize, "Flash Bank: %d Address: %04Xh", bank, bar.Position() - 1);
        AddLogLine(context, text);

        std::uint8_t* data = image.data() + std::size_t{j} * AliBlockBytes;
        const std::uint16_t blockSum = CheckSum16(data, AliBlockBytes);
        block[6] = static_cast<BYTE>(blockSum >> 8);
        block[7] = static_cast<BYTE>(blockSum);
        block[8] = static_cast<BYTE>(imageSum >> 8);
        block[9] = static_cast<BYTE>(imageSum);
        block[10] = static_cast<BYTE>(j + 1);
        if (!SendAtapiCommand(drive, block, data, static_cast<WORD>(AliBlockBytes), SRB_DIR_OUT)) return FlashFailedText;
    }
    EnterPhase(context, EFlashPhase::Waiting);
    if (auto failure = WaitReady(context, drive)) return failure;
    PumpWindowMessages(context);
    return std::nullopt;
}

}  // namespace yfs
