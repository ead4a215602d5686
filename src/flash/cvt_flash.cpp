// SPDX-License-Identifier: MIT
// CVT images: 16 KiB blocks with the image's two trailer words, a pause, then the drive wait.

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "platform/sense_data.h"
#include "flash/flash_procedures.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"
#include "platform/clock.h"

namespace yfs {

namespace {

constexpr int CvtMostBlocks = 255;  // the block index and the count travel in one byte
constexpr std::uint32_t BlocksPerBank = 65536 / CvtBlockBytes;

}  // namespace

int CvtBlockCount(std::uint32_t firmwareDataLength)
{
    return static_cast<int>((std::uint64_t{firmwareDataLength} + CvtTrailerBytes) / CvtBlockBytes);
}

TFlashResult CheckCvtFirmware(int blockCount)
{
    if (blockCount <= 0) return NoBlockText;
    if (blockCount > CvtMostBlocks) return TooManyBlocksText;
    return std::nullopt;
}

TFlashResult FlashCvtImage(SFlashContext& context, EDriveIndex drive, std::span<const std::uint8_t> image,
                           int blockCount, std::uint16_t word1, std::uint16_t word2)
{
    if (auto refused = CheckCvtFirmware(blockCount)) return refused;
    // Only whole blocks are sent: an image that does not fill its last block is a cut file,
    // refused before the first command.
    const auto count = static_cast<std::uint32_t>(blockCount);
    if (image.size() < std::size_t{count} * CvtBlockBytes) return CvtNotWholeBlocksText;
    ui::TProgressBar& bar = context.ProgressBar1;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max / 4);
    if (auto failure = WaitReady(context, drive)) return failure;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max / 2);

    EnterPhase(context, EFlashPhase::Writing);
    for (std::uint32_t i = 0; i < count; ++i) {
        EnterBank(context, i / BlocksPerBank, (count + BlocksPerBank - 1) / BlocksPerBank);
        const std::uint8_t* data = image.data() + std::size_t{i} * CvtBlockBytes;
        // A failure of the last block is no error: drives may reset as they take it.
        if (!SendCvtBlock(drive, data, word1, word2, i, count) && i + 1 < count) {
            const SSenseData sense = AtapiTransport().LastSense();
            return CvtFailureText(sense.Byte2, sense.Asc, sense.Ascq);
        }
    }
    EnterPhase(context, EFlashPhase::Waiting);
    SleepRepainting(context, CvtSettleMs);
    return WaitReady(context, drive);
}

}  // namespace yfs
