// SPDX-License-Identifier: MIT
#include "flash/mtk_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drive/atapi_transport.h"
#include "flash/flash_texts.h"
#include "flash/flash_window.h"

namespace yfs {

namespace {

// Bytes 3-4 carry the vendor signature "YO".
constexpr BYTE MtkQueryCommand[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Byte 6 is the function, which the commit replaces; bytes 7-9 are filled in for each write, and
// bytes 10-11 stay zero until the commit puts the checksum there.
constexpr BYTE MtkWriteCommand[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00};

std::uint32_t EvenCount(std::uint32_t length)
{
    // Adding one and clearing the lowest bit turns 4465 into 4466 and leaves 4466 alone. 65535
    // would become 65536, which a 16-bit count turns into 0.
    return (length + 1) & ~std::uint32_t{1};
}

bool BankSizeLayout(const SFlashContext& context)
{
    return context.Firmware.CurrentFirmware.MaxBankSize == MtkBankBytes;
}

std::uint64_t StrideCount(std::size_t imageLength)
{
    // Rounds up, so a partial last stride counts and an empty image has none.
    return (std::uint64_t{imageLength} + MtkBankBytes - 1) / MtkBankBytes;
}

}  // namespace

void SendMtkQuery(EDriveIndex drive)
{
    std::vector<BYTE> reply(MtkQueryReplyBytes + 1);
    (void)SendAtapiCommand(drive, MtkQueryCommand, reply.data(), static_cast<WORD>(MtkQueryReplyBytes), SRB_DIR_IN);
}

void PrepareMtkWrite(BYTE block[12])
{
    std::memcpy(block, MtkWriteCommand, 12);
}

void SetMtkBank(BYTE block[12], std::uint32_t bank, std::uint32_t count)
{
    // The casts keep the low bits, so the caller must have held the bank to 255 and the count to
    // 16 bits. A count of 65534 gives FFh and FEh.
    block[7] = static_cast<BYTE>(bank);
    block[8] = static_cast<BYTE>(count >> 8);
    block[9] = static_cast<BYTE>(count);
}

TFlashResult CheckMtkBankCount(std::uint64_t banks)
{
    if (banks > MtkMostBanks) return TooManyBanksText;
    return std::nullopt;
}

TFlashResult CheckMtkWriteLayout(SFlashContext& context)
{
    const std::size_t imageLength = FlashImage(context).size();
    // The stride layout needs just the count check: the write phase caps each stride itself and
    // pads the last one.
    if (!BankSizeLayout(context)) return CheckMtkBankCount(StrideCount(imageLength));
    const std::vector<std::uint32_t>& sizes = context.Firmware.CurrentFirmware.BankSizes;
    if (auto refused = CheckMtkBankCount(sizes.size())) return refused;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        // Tested before the position, so an oversized bank is reported as too long even if it also
        // leaves the image.
        if (sizes[i] > MtkLongestBank) return BankTooLongText(i);
        // The pad byte after the bank must lie inside the image.
        if (std::uint64_t{i} * MtkBankBytes + sizes[i] >= imageLength) return BankOutsideImageText(i);
    }
    return std::nullopt;
}

TFlashResult MtkWritePhase(SFlashContext& context, EDriveIndex drive, BYTE block[12], std::uint32_t& banksSent)
{
    // CheckMtkWriteLayout must have accepted this same firmware: the bank-size branch indexes the
    // image without testing the bounds again.
    const std::span<std::uint8_t> image = FlashImage(context);
    banksSent = 0;
    std::vector<std::uint8_t> scratch;
    if (BankSizeLayout(context)) {
        const std::vector<std::uint32_t>& sizes = context.Firmware.CurrentFirmware.BankSizes;
        for (std::uint32_t i = 0; i < sizes.size(); ++i) {
            EnterBank(context, i, static_cast<std::uint32_t>(sizes.size()));
            const std::size_t start = std::size_t{i} * MtkBankBytes;
            // Changes the loaded firmware itself. With an even length the byte is cleared too, but
            // it lies just past the bytes sent.
            image[start + sizes[i]] = 0;  // the pad byte of an odd length
            const std::uint32_t count = EvenCount(sizes[i]);
            SetMtkBank(block, i, count);
            if (!SendAtapiCommand(drive, block, image.data() + start, static_cast<WORD>(count), SRB_DIR_OUT))
                return FlashFailedText;
            // Raised after a successful send, so the failed write is not counted.
            ++banksSent;
        }
        return std::nullopt;
    }
    const std::uint64_t strides = StrideCount(image.size());
    for (std::uint32_t i = 0; i < strides; ++i) {
        EnterBank(context, i, static_cast<std::uint32_t>(strides));
        const std::size_t start = std::size_t{i} * MtkBankBytes;
        // The stride count guarantees that start lies inside the image, so the subtraction cannot
        // wrap. A 70001-byte image sends 65534 bytes, then 4465 rounded up to 4466.
        const std::uint32_t remaining = static_cast<std::uint32_t>(std::min<std::size_t>(image.size() - start, MtkLongestBank));
        const std::uint32_t count = EvenCount(remaining);
        SetMtkBank(block, i, count);
        // An odd final length sends one zero byte past the image end.
        BYTE* data = ImagePiece(image, start, count, scratch);
        if (!SendAtapiCommand(drive, block, data, static_cast<WORD>(count), SRB_DIR_OUT)) return FlashFailedText;
        ++banksSent;
    }
    return std::nullopt;
}

void MakeMtkCommit(BYTE block[12], BYTE function, std::uint32_t banksSent, std::uint16_t headerCheckSum)
{
    block[6] = function;
    block[7] = static_cast<BYTE>(banksSent + 0xE0);
    // The sum wraps in one byte: 16 banks give F0h, 32 banks give 00h.
    block[8] = 0x00;
    // Bytes 8-9 hold 0080h, the 128 data bytes that SendMtkCommit transfers; the two must stay
    // equal.
    block[9] = 0x80;
    block[10] = static_cast<BYTE>(headerCheckSum >> 8);
    block[11] = static_cast<BYTE>(headerCheckSum);
}

TFlashResult SendMtkCommit(SFlashContext& context, EDriveIndex drive, const BYTE block[12])
{
    std::vector<std::uint8_t> scratch;
    BYTE* data = ImagePiece(FlashImage(context), 0, MtkCommitDataBytes, scratch);
    // The sense is looked at only after a failed send, when it belongs to this commit. Any other
    // failure returns success here, so callers must follow up with their wait or poll.
    if (!SendAtapiCommand(drive, block, data, static_cast<WORD>(MtkCommitDataBytes), SRB_DIR_OUT) &&
        DriveRefusedLastCommand())
        return FlashFailedText;
    return std::nullopt;
}

}  // namespace yfs
