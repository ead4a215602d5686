// SPDX-License-Identifier: MIT
// MTK5 controllers: the standard WRITE BUFFER download with offsets, bank 1 first, each bank
// saved after its eight pieces, then the completion poll.

#include "drive/atapi_transport.h"
#include "flash/completion_poll.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"

namespace yfs {

namespace {

constexpr BYTE WriteBuffer = 0x3B;
constexpr BYTE DownloadWithOffsets = 0x06;
constexpr BYTE DownloadWithOffsetsAndSave = 0x07;
constexpr std::uint32_t PieceBytes = 8192;
constexpr std::uint32_t PiecesPerBank = 8;
constexpr std::uint32_t BankBytes = 65536;

}  // namespace

TFlashResult CheckMtk5Firmware(SFlashContext& context)
{
    if (FlashImage(context).size() < Mtk5ImageBytes) return FirmwareTooShortText;
    return std::nullopt;
}

TFlashResult AtapiFlashMtk5(SFlashContext& context, EDriveIndex drive)
{
    if (auto refused = CheckMtk5Firmware(context)) return refused;
    const std::span<std::uint8_t> image = FlashImage(context);
    ui::TProgressBar& bar = context.ProgressBar1;
    PumpWindowMessages(context);
    bar.SetPosition(0);
    EnterPhase(context, EFlashPhase::Writing);
    BYTE block[12] = {WriteBuffer};
    std::uint32_t place = 0;
    for (const std::uint32_t bank : {1u, 0u}) {
        EnterBank(context, place++, 2);
        block[1] = DownloadWithOffsets;
        block[3] = static_cast<BYTE>(bank);
        block[7] = static_cast<BYTE>(PieceBytes >> 8);
        for (std::uint32_t piece = 0; piece < PiecesPerBank; ++piece) {
            block[4] = static_cast<BYTE>(piece * 32);
            std::uint8_t* data = image.data() + bank * BankBytes + piece * PieceBytes;
            if (!SendAtapiCommand(drive, block, data, static_cast<WORD>(PieceBytes), SRB_DIR_OUT)) return FlashFailedText;
            PumpWindowMessages(context);
            bar.SetPosition(bar.Position() + bar.Max / 16);
        }
        block[1] = DownloadWithOffsetsAndSave;
        block[4] = 0x00;
        block[7] = 0x00;
        // Only an outright refusal counts: a drive that drops off as it starts saving is left
        // to the poll.
        if (!SendAtapiCommand(drive, block, nullptr, 0, 0) && DriveRefusedLastCommand()) return FlashFailedText;
    }
    return CompletionPoll(context, drive, Mtk5Poll);
}

}  // namespace yfs
