// SPDX-License-Identifier: MIT
#include "firmware/yfs_container.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "config/bytes.h"
#include "firmware/cvt_image.h"
#include "firmware/scramble.h"

namespace yfs {

namespace {

namespace h = yfs_header;

// Turns a firmware container into a flat image in two stages: a planner reads the header and
// checks it against the buffer, and only an accepted plan is unpacked. Both header layouts end in
// the same SContainerPlan, so the unpacking code need not know which one it serves. Parsing, the
// announced length and the problem text all come from PlanContainer, which keeps acceptance and
// explanation in step. Buffers recognised as CVT images bypass the planner.
std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// What parsing a container will do, worked out and checked before a byte is copied.
struct SContainerPlan {
    bool OlderLayout = false;
    std::uint16_t HeaderCheckSum = 0;
    // The older planner leaves the flash types, kernel fields and stride at their defaults, so
    // such a container is recorded as type 1 for both IDE and ATAPI, with 64 KiB banks.
    std::uint8_t IdeFlashType = 1;
    std::uint8_t AtapiFlashType = 1;
    std::uint8_t AtapiFlashKernelType = 0;
    std::vector<SYFSReserveBlock> ReserveBlocks;
    std::uint32_t MaxBankSize = h::OldBankStride;
    std::vector<std::uint32_t> BankSizes;
    std::uint32_t KernelBlockAddress = 0;
    std::uint32_t KernelBlockLength = 0;
    std::size_t DataOffset = 0;
    std::uint64_t ImageLength = 0;  // bank count times stride, without 32-bit wrap
    // HeaderKey uses one key, derived from the header, for the whole container; SelfKeyed takes a
    // new key from the first stored byte of each bank and ignores Key.
    enum class EScramble { None, HeaderKey, SelfKeyed } Scramble = EScramble::None;
    std::uint8_t Key = 0;
};

struct SPlanResult {
    std::optional<SContainerPlan> Plan;
    std::string Error;
    // Where the header says the bank data ends, once the bank sizes have been read (0 before).
    std::uint64_t AnnouncedLength = 0;
};

SPlanResult Refuse(std::string why)
{
    return {std::nullopt, std::move(why)};
}

// The strict size comparison leaves room for the zero byte after the 16 magic characters: the
// shortest buffer that can pass has 17 bytes.
bool HasMagic(std::span<const std::uint8_t> buffer)
{
    return buffer.size() > YfsMagic.size() && std::memcmp(buffer.data(), YfsMagic.data(), YfsMagic.size()) == 0 &&
           buffer[YfsMagic.size()] == 0;
}

std::uint64_t BankDataEnd(const SContainerPlan& plan)
{
    std::uint64_t end = plan.DataOffset;
    for (const std::uint32_t size : plan.BankSizes) end += size;
    return end;
}

// The plan, or its refusal, with where the header says the bank data ends.
SPlanResult Checked(const SContainerPlan& plan, const std::string& error)
{
    SPlanResult result = error.empty() ? SPlanResult{plan, {}} : Refuse(error);
    result.AnnouncedLength = BankDataEnd(plan);
    return result;
}

// Checks the bank sizes against the stride and the bank data against the end of the buffer.
std::string CheckBanks(const SContainerPlan& plan, std::size_t bufferSize)
{
    std::uint64_t data = 0;
    for (std::size_t i = 0; i < plan.BankSizes.size(); ++i) {
        // Unpack relies on this: a longer bank would run into the next one, or past the image if
        // it is the last. A size equal to the stride passes.
        if (plan.BankSizes[i] > plan.MaxBankSize)
            return "bank " + std::to_string(i) + " is " + Hex(plan.BankSizes[i]) + " bytes, longer than its stride " +
                   Hex(plan.MaxBankSize);
        data += plan.BankSizes[i];
    }
    // Bytes after the last bank are accepted; only a shortage is refused.
    if (plan.DataOffset + data > bufferSize)
        return "the bank data (" + Hex(data) + " bytes from offset " + Hex(plan.DataOffset) +
               ") reaches past the end of the buffer (" + Hex(bufferSize) + " bytes)";
    return {};
}

SPlanResult PlanOlderLayout(std::span<const std::uint8_t> b)
{
    SContainerPlan plan;
    plan.OlderLayout = true;
    if (b.size() < h::OldBankSizeTable) return Refuse("the header ends before the bank count at 0x22");
    plan.HeaderCheckSum = ReadLe16(&b[h::HeaderCheckSum]);
    const std::uint16_t count = ReadLe16(&b[h::OldBankCount]);
    if (count > h::OldMaxBanks)
        return Refuse("bank count " + std::to_string(count) + " at 0x22 is more than the older layout's " +
                      std::to_string(h::OldMaxBanks));
    const std::size_t tableEnd = h::OldBankSizeTable + 2u * count;
    // The bank count alone decides where the data starts, not the end of the table: with 8 banks
    // the table ends at 0x34 and data starts at 0x40, with 10 it ends at 0x38 and data starts at
    // 0x70.
    plan.DataOffset = count <= 8 ? h::OldDataShort : h::OldDataLong;
    if (b.size() < std::max(tableEnd, plan.DataOffset))
        return Refuse("the bank size table at 0x24 reaches past the end of the buffer");
    for (std::size_t i = 0; i < count; ++i) plan.BankSizes.push_back(ReadLe16(&b[h::OldBankSizeTable + 2 * i]));
    // This header has no reserved-block table, so the blocks are fixed: the last 0x300 bytes of
    // bank 1 (up to 0x20000) and the last 0x800 bytes of bank 2 (up to 0x30000).
    plan.ReserveBlocks = {{0x1FD00, 0x300}, {0x2F800, 0x800}};
    plan.ImageLength = std::uint64_t{count} * h::OldBankStride;
    // Each layout knows only its own scramble mode; with another value in this byte the banks are
    // copied as they are.
    if (b[h::ScrambleMode] == ScrambleModeSelfKeyed) plan.Scramble = SContainerPlan::EScramble::SelfKeyed;
    return Checked(plan, CheckBanks(plan, b.size()));
}

SPlanResult PlanYfs3Layout(std::span<const std::uint8_t> b)
{
    SContainerPlan plan;
    if (b.size() < h::BankSizeTable) return Refuse("the YFS3 header ends before 0x38");
    plan.HeaderCheckSum = ReadLe16(&b[h::HeaderCheckSum]);
    plan.IdeFlashType = b[h::IdeFlashType];
    plan.AtapiFlashType = b[h::AtapiFlashType];
    plan.AtapiFlashKernelType = b[h::KernelType];
    const std::uint32_t bankCount = ReadLe32(&b[h::BankCount]);
    const std::uint32_t reservedCount = ReadLe32(&b[h::ReservedBlockCount]);
    plan.MaxBankSize = ReadLe32(&b[h::MaxBankSize]);
    plan.KernelBlockAddress = ReadLe32(&b[h::KernelBlockAddress]);
    plan.KernelBlockLength = ReadLe32(&b[h::KernelBlockLength]);
    // The products are 64-bit because the counts come straight from the header: 0x40000000 banks
    // times 4 would wrap to 0 in 32 bits and pass the checks below. With 4 banks and 2 reserved
    // blocks the tables end at 0x48 and 0x58, where the data begins.
    const std::uint64_t reservedTable = h::BankSizeTable + 4ull * bankCount;
    const std::uint64_t dataOffset = reservedTable + 8ull * reservedCount;
    if (reservedTable > b.size())
        return Refuse("the bank size table (" + std::to_string(bankCount) +
                      " entries at 0x38) reaches past the end of the buffer");
    if (dataOffset > b.size())
        return Refuse("the reserved-block table (" + std::to_string(reservedCount) + " entries at " +
                      Hex(reservedTable) + ") reaches past the end of the buffer");
    plan.DataOffset = static_cast<std::size_t>(dataOffset);
    plan.ImageLength = std::uint64_t{bankCount} * plan.MaxBankSize;
    // Resizing waits until the tables are known to fit, so a huge count in the header cannot ask
    // for more entries than the buffer holds.
    plan.BankSizes.resize(bankCount);
    for (std::size_t i = 0; i < bankCount; ++i) plan.BankSizes[i] = ReadLe32(&b[h::BankSizeTable + 4 * i]);
    // Reserved blocks are kept as stored, like the older layout's fixed blocks: one reaching past
    // the image is cleared only up to the image's end when the firmware is prepared.
    plan.ReserveBlocks.resize(reservedCount);
    for (std::size_t i = 0; i < reservedCount; ++i) {
        const std::uint8_t* entry = &b[reservedTable + 8 * i];
        plan.ReserveBlocks[i] = {ReadLe32(entry), ReadLe32(entry + 4)};
    }
    if (b[h::ScrambleMode] == ScrambleModeYfs3) {
        plan.Scramble = SContainerPlan::EScramble::HeaderKey;
        plan.Key = DeriveScrambleKey(&b[h::KeyBytes]);
    }
    return Checked(plan, CheckBanks(plan, b.size()));
}

SPlanResult CheckImageSize(SPlanResult result)
{
    // Only a plan that passed its other checks is measured; an earlier refusal keeps its own text.
    // Exactly 64 MiB, such as 256 banks of 0x40000, is still accepted.
    if (result.Plan && result.Plan->ImageLength > MaxImageLength)
        return Refuse("the image of " + Hex(result.Plan->ImageLength) + " bytes is larger than any drive's flash (" +
                      Hex(MaxImageLength) + " bytes at most)");
    return result;
}

SPlanResult PlanContainer(std::span<const std::uint8_t> b)
{
    if (!HasMagic(b)) return Refuse("no \"YOVA FILE SYSTEM\" magic with its zero byte at offset 0");
    // The magic check guarantees only 17 bytes, and the version byte is the 25th.
    if (b.size() <= h::FormatVersion) return Refuse("the header ends before the format version at 0x18");
    switch (b[h::FormatVersion]) {
    case ' ':
    case '1':
    case '2': return CheckImageSize(PlanOlderLayout(b));
    case '3': return CheckImageSize(PlanYfs3Layout(b));
    default: return Refuse("unknown format version " + Hex(b[h::FormatVersion]) + " at 0x18");
    }
}

// Needs a plan that passed CheckBanks and an image of at least ImageLength bytes, as nothing is
// checked again here. The gap between a short bank's end and the next stride is not written, so it
// keeps the caller's zero fill.
void Unpack(const SContainerPlan& plan, std::span<const std::uint8_t> b, std::span<std::uint8_t> image)
{
    const std::optional<TScrambleStream> headerKeyed =
        plan.Scramble == SContainerPlan::EScramble::HeaderKey ? std::optional<TScrambleStream>(plan.Key) : std::nullopt;
    std::size_t cursor = plan.DataOffset;
    for (std::size_t i = 0; i < plan.BankSizes.size(); ++i) {
        const std::uint8_t* source = &b[cursor];
        std::uint8_t* target = image.data() + i * std::size_t{plan.MaxBankSize};
        const std::size_t length = plan.BankSizes[i];
        if (headerKeyed)
            headerKeyed->Apply(source, target, length);
        else if (plan.Scramble == SContainerPlan::EScramble::SelfKeyed && length > 0)
            TScrambleStream(static_cast<std::uint8_t>(source[0] + SelfKeyAddend)).Apply(source, target, length);
        else if (length > 0)
            std::memcpy(target, source, length);
        // Banks are packed end to end in the container, so the source moves by the bank's size
        // while the target moves by the stride.
        cursor += length;
    }
}

}  // namespace

// Reads just the size fields, without the magic or the tables; whether the buffer is acceptable is
// for ParseFirmwareImage to decide.
std::uint32_t GetYFSLength(std::span<const std::uint8_t> b)
{
    if (IsCvtImage(b)) return ReadBe32(b.data());
    if (b.size() <= h::FormatVersion) return 0;
    switch (b[h::FormatVersion]) {
    case '3':
        // Both factors must be present: the stride occupies 0x28 to 0x2B, so 0x2C bytes are
        // enough.
        if (b.size() < h::ReservedBlockCount) return 0;
        return ReadLe32(&b[h::BankCount]) * ReadLe32(&b[h::MaxBankSize]);
    case ' ':
    case '1':
    case '2':
        if (b.size() < h::OldBankSizeTable) return 0;
        return std::uint32_t{ReadLe16(&b[h::OldBankCount])} * h::OldBankStride;
    default: return 0;
    }
}

bool ParseFirmwareImage(std::span<const std::uint8_t> buffer, SYFSParameter& record, std::span<std::uint8_t> image)
{
    if (IsCvtImage(buffer)) return ParseCvtImage(buffer, record, image);
    const SPlanResult result = PlanContainer(buffer);
    // Both refusals come before the first write, which is what leaves record and image unchanged
    // on failure. An image larger than needed is accepted.
    if (!result.Plan || result.Plan->ImageLength > image.size()) return false;
    const SContainerPlan& plan = *result.Plan;
    Unpack(plan, buffer, image);
    // SecondCheckWord and IdentText are not assigned for a container and stay as the caller passed
    // them.
    record.HeaderCheckSum = plan.HeaderCheckSum;
    record.IdeFlashType = plan.IdeFlashType;
    record.AtapiFlashType = plan.AtapiFlashType;
    record.AtapiFlashKernelType = plan.AtapiFlashKernelType;
    record.ReserveBlocks = plan.ReserveBlocks;
    record.MaxBankSize = plan.MaxBankSize;
    record.BankSizes = plan.BankSizes;
    record.KernelBlockAddress = plan.KernelBlockAddress;
    record.KernelBlockLength = plan.KernelBlockLength;
    return true;
}

std::uint64_t AnnouncedContainerLength(std::span<const std::uint8_t> buffer)
{
    if (IsCvtImage(buffer)) return 0;
    // For three banks of 0x8000 bytes with data from 0x40 this gives 0x18040, even if the buffer
    // ends sooner.
    return PlanContainer(buffer).AnnouncedLength;
}

std::string DescribeContainerProblem(std::span<const std::uint8_t> buffer)
{
    if (IsCvtImage(buffer)) return DescribeCvtProblem(buffer);
    return PlanContainer(buffer).Error;
}

}  // namespace yfs
