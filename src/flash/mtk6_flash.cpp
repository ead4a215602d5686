// SPDX-License-Identifier: MIT
// MTK6 controllers: every bank in two 32 KiB halves, the commit, then the completion poll.

#include <vector>

#include "drive/atapi_transport.h"
#include "flash/completion_poll.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "flash/io_register_setting.h"
#include "flash/mtk_commands.h"

namespace yfs {

namespace {

// Sends the image as 64 KiB banks split into two halves, commits them and hands over to the
// completion poll. The check and the procedure count banks with the same helper, so the loop
// cannot exceed the count that was accepted. A failed half ends the run before the commit.
constexpr std::uint32_t HalfBankBytes = 32768;

std::uint64_t Mtk6BankCount(std::size_t imageLength)
{
    // Rounds up so that a partial last bank counts: 100000 bytes give 2 banks. The 64-bit sum
    // keeps the rounding from wrapping.
    return (std::uint64_t{imageLength} + MtkBankBytes - 1) / MtkBankBytes;
}

}  // namespace

TFlashResult CheckMtk6Firmware(SFlashContext& context)
{
    return CheckMtkBankCount(Mtk6BankCount(FlashImage(context).size()));
}

TFlashResult AtapiFlashMtk6(SFlashContext& context, EDriveIndex drive)
{
    // Passing this check bounds the count to 256, which keeps the bank number within its one byte
    // and the later casts lossless.
    if (auto refused = CheckMtk6Firmware(context)) return refused;
    const std::span<std::uint8_t> image = FlashImage(context);
    const std::uint64_t banks = Mtk6BankCount(image.size());
    SendMtkQuery(drive);
    BYTE block[12];
    PrepareMtkWrite(block);
    ShowWarningBanner(context);
    EnterPhase(context, EFlashPhase::Writing);
    // Bytes 8-9 give the half's offset in its bank; the last bank's halves carry zero bytes
    // past the image end.
    std::vector<std::uint8_t> scratch;
    for (std::uint32_t i = 0; i < banks; ++i) {
        EnterBank(context, i, static_cast<std::uint32_t>(banks));
        for (std::uint32_t half = 0; half < 2; ++half) {
            const std::uint32_t offset = half * HalfBankBytes;
            // The second half's offset 32768 is 8000h, so byte 8 becomes 80h and byte 9 stays 0.
            SetMtkBank(block, i, offset);
            // For a 100000-byte image, the second half of bank 1 starts at 98304: 1696 image bytes
            // are followed by 31072 zero bytes.
            BYTE* data = ImagePiece(image, std::size_t{i} * MtkBankBytes + offset, HalfBankBytes, scratch);
            if (!SendAtapiCommand(drive, block, data, static_cast<WORD>(HalfBankBytes), SRB_DIR_OUT))
                return FlashFailedText;
        }
    }
    // Counts whole banks, not the two writes each of them took.
    MakeMtkCommit(block, MtkCommitFunction, static_cast<std::uint32_t>(banks),
                  context.Firmware.CurrentFirmware.HeaderCheckSum);
    if (auto failure = SendMtkCommit(context, drive, block)) return failure;
    IORegisterSetting registers(drive);
    PumpWindowMessages(context);
    context.ProgressBar1.SetPosition(context.ProgressBar1.Max / 4);
    return CompletionPoll(context, drive, Mtk6Poll);
}

}  // namespace yfs
