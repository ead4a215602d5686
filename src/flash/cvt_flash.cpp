// CVT images: 16 KiB blocks with the image's two trailer words, a pause, then the drive wait.

#include <algorithm>
#include <vector>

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
    ui::TProgressBar& bar = context.ProgressBar1;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max / 4);
    if (auto failure = WaitReady(context, drive)) return failure;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max / 2);

    EnterPhase(context, EFlashPhase::Writing);
    const auto count = static_cast<std::uint32_t>(blockCount);
    std::vector<std::uint8_t> piece(CvtBlockBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The last block may reach past the data by up to the 40 header bytes: zero bytes there.
        const std::size_t start = std::size_t{i} * CvtBlockBytes;
        const std::uint8_t* data = image.data() + start;
        if (start + CvtBlockBytes > image.size()) {
            std::fill(piece.begin(), piece.end(), 0);
            if (start < image.size()) std::copy(image.begin() + start, image.end(), piece.begin());
            data = piece.data();
        }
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
