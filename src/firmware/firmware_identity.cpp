// SPDX-License-Identifier: MIT
#include "firmware/firmware_identity.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "firmware/error_messages.h"

namespace yfs {

namespace {

// Finds identity text in a raw firmware image and sums the image's bytes. The readers share one
// path: search for INQUIRY templates or YOVA blocks, turn the chosen offset into a field offset,
// and let FieldText bounds-check and copy the field. A structure that is not found ends as
// MissingFirmwareIdentity, so callers get a string and not an error. Nothing is cached: each
// reader scans the image again. CheckFirmwareData combines the checksum and the model name into a
// pass or a failure text.
constexpr std::size_t ModelOffset = 8, ModelLength = 24;
constexpr std::size_t RevisionOffset = 32, RevisionLength = 4;
constexpr std::size_t TemplateHardwareIdOffset = 38, HardwareIdLength = 2;
constexpr std::size_t TemplateVendorOffset = 40, VendorInfoLength = 6;
// Counted backwards from a template, "DC" stands at 12, six vendor bytes at 10, "HW" at 4 and the
// two ID bytes at 2, so the fields adjoin without gaps and end where the template starts.
constexpr std::size_t DcBlockBefore = 12, DcVendorBefore = 10;
constexpr std::size_t HwFieldBefore = 4, HwIdBefore = 2;
// A block is known by "YOVA" and "HW" alone; its ID field may still be cut off by the image end.
constexpr std::size_t BlockHwOffset = 16, BlockIdOffset = 18, BlockSignatureLength = 18;

bool BytesAre(std::span<const std::uint8_t> image, std::size_t at, std::string_view text)
{
    return at <= image.size() && image.size() - at >= text.size() &&
           std::memcmp(image.data() + at, text.data(), text.size()) == 0;
}

// The field's bytes up to its first zero byte; the missing text when the field leaves the image.
std::string FieldText(std::span<const std::uint8_t> image, std::optional<std::size_t> at, std::size_t length)
{
    // The offset is compared with the size before the subtraction, which would otherwise wrap
    // around for an offset past the end.
    if (!at || *at > image.size() || image.size() - *at < length) return std::string(MissingFirmwareIdentity);
    const auto* begin = reinterpret_cast<const char*>(image.data() + *at);
    return std::string(begin, std::find(begin, begin + length, '\0'));
}

std::optional<std::size_t> FirstTemplate(std::span<const std::uint8_t> image)
{
    const auto templates = FindInquiryTemplates(image);
    if (templates.empty()) return std::nullopt;
    return templates[0];
}

// The template the version and vendor info are read from: the second one for MTK6 firmware.
std::optional<std::size_t> VersionTemplate(std::span<const std::uint8_t> image, std::uint8_t atapiFlashType)
{
    const auto templates = FindInquiryTemplates(image);
    const std::size_t index = atapiFlashType == AtapiMtk6 ? 1 : 0;
    // An MTK6 image with a single template gets no version template, although its model name can
    // still be read from that one.
    if (templates.size() <= index) return std::nullopt;
    return templates[index];
}

std::optional<std::size_t> Offset(std::optional<std::size_t> base, std::size_t add)
{
    return base ? std::optional<std::size_t>(*base + add) : std::nullopt;
}

}  // namespace

// The vector and byte loops give the same sum. For 300 bytes of 0xFF with SSE2, nine passes of 32
// cover 288 bytes, the byte loop adds the last 12, and the total 76500 is returned as 10964.
std::uint16_t CheckSum16(const std::uint8_t* bytes, std::size_t length)
{
    std::uint64_t sum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: the sum of absolute differences against zero adds each group of
    // eight bytes into a 64-bit lane, which cannot overflow for any buffer that fits in memory.
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = _mm_setzero_si128(), more = _mm_setzero_si128();
    for (; i + 32 <= length; i += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16));
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(a, zero));
        more = _mm_add_epi64(more, _mm_sad_epu8(b, zero));
    }
    lanes = _mm_add_epi64(lanes, more);
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
    for (; i < length; ++i) sum += bytes[i];
    // The checksum is the sum modulo 65536.
    return static_cast<std::uint16_t>(sum);
}

std::vector<std::size_t> FindInquiryTemplates(std::span<const std::uint8_t> image)
{
    std::vector<std::size_t> offsets;
    if (image.size() < 3) return offsets;
    const std::uint8_t* base = image.data();
    // In a 10-byte image the last start is index 7, so p[1] and p[2] stay inside. The size test
    // above keeps this pointer from falling before the base.
    const std::uint8_t* end = base + image.size() - 2;  // a match needs 3 bytes
    for (const std::uint8_t* p = base; p < end;) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, InquiryTemplate[0], static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (p[1] == InquiryTemplate[1] && p[2] == InquiryTemplate[2]) offsets.push_back(static_cast<std::size_t>(p - base));
        ++p;
    }
    return offsets;
}

std::vector<std::size_t> FindHardwareIdBlocks(std::span<const std::uint8_t> image)
{
    std::vector<std::size_t> offsets;
    if (image.size() < BlockSignatureLength) return offsets;
    const std::uint8_t* base = image.data();
    // An 18-byte image leaves one start, index 0; bytes 16 and 17 of the block are then the last
    // two read.
    const std::uint8_t* end = base + image.size() - BlockSignatureLength + 1;
    for (const std::uint8_t* p = base; p < end;) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, 'Y', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        if (std::memcmp(p, "YOVA", 4) == 0 && p[BlockHwOffset] == 'H' && p[BlockHwOffset + 1] == 'W')
            offsets.push_back(static_cast<std::size_t>(p - base));
        ++p;
    }
    return offsets;
}

std::string GetFirmwareModelName(std::span<const std::uint8_t> image)
{
    return FieldText(image, Offset(FirstTemplate(image), ModelOffset), ModelLength);
}

std::string GetFirmwareVersion(std::span<const std::uint8_t> image, std::uint8_t atapiFlashType)
{
    return FieldText(image, Offset(VersionTemplate(image, atapiFlashType), RevisionOffset), RevisionLength);
}

std::string GetFirmwareVendorInfo(std::span<const std::uint8_t> image, std::uint8_t atapiFlashType)
{
    // Template offsets ascend, so the chosen template never lies before the first: once the first
    // is at 12 or more, taking 10 off the chosen one cannot wrap.
    const auto first = FirstTemplate(image);
    const auto chosen = VersionTemplate(image, atapiFlashType);
    if (!first || !chosen) return std::string(MissingFirmwareIdentity);
    // The "DC" test always looks in front of the first template.
    if (*first >= DcBlockBefore && BytesAre(image, *first - DcBlockBefore, "DC"))
        return FieldText(image, *chosen - DcVendorBefore, VendorInfoLength);
    return FieldText(image, *chosen + TemplateVendorOffset, VendorInfoLength);
}

std::string GetFirmwareHardwareId(std::span<const std::uint8_t> image)
{
    const auto blocks = FindHardwareIdBlocks(image);
    // The first block wins even when its ID is cut off: the missing text is returned then and the
    // templates are not tried.
    if (!blocks.empty()) return FieldText(image, blocks[0] + BlockIdOffset, HardwareIdLength);
    const auto first = FirstTemplate(image);
    if (!first) return std::string(MissingFirmwareIdentity);
    if (*first >= HwFieldBefore && BytesAre(image, *first - HwFieldBefore, "HW"))
        return FieldText(image, *first - HwIdBefore, HardwareIdLength);
    return FieldText(image, *first + TemplateHardwareIdOffset, HardwareIdLength);
}

std::optional<std::string> CheckFirmwareData(std::span<const std::uint8_t> image, const SYFSParameter& record,
                                             bool checkSumEnabled, bool availableModelEnabled,
                                             const TLines& availableModels)
{
    // The checksum is compared first, so firmware failing both tests reports that one. In silent
    // mode the text is empty but the optional is still set: callers must test the optional, not
    // the string.
    if (checkSumEnabled && CheckSum16(image) != record.HeaderCheckSum) return std::string(ErrorMessages[ErrCheckSum]);
    if (!availableModelEnabled) return std::nullopt;
    const std::string model = GetFirmwareModelName(image);
    // An empty list refuses every firmware once this check is on.
    if (std::find(availableModels.begin(), availableModels.end(), model) != availableModels.end()) return std::nullopt;
    return std::string(ErrorMessages[ErrDriveUnavailable]);
}

}  // namespace yfs
