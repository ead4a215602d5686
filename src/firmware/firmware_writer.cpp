// SPDX-License-Identifier: MIT
#include "firmware/firmware_writer.h"

#include <algorithm>

#include "config/bytes.h"
#include "firmware/cvt_image.h"
#include "firmware/firmware_identity.h"
#include "firmware/scramble.h"
#include "firmware/yfs_container.h"

namespace yfs {

namespace {

namespace h = yfs_header;

std::uint16_t ImageCheckSumOf(const SContainerRecipe& recipe)
{
    // The sum is taken over the plain banks, before any scrambling, and keeps its low 16 bits:
    // bank sums 0xFFFF and 0x0002 give 0x0001.
    std::uint32_t sum = 0;
    for (const auto& bank : recipe.Banks) sum += CheckSum16(bank);
    return static_cast<std::uint16_t>(sum);
}

SWriteResult Fail(std::string error)
{
    // A failure carries no bytes, so a half-built container never reaches the caller.
    return {{}, std::move(error)};
}

SWriteResult BuildOlderLayout(const SContainerRecipe& recipe, std::vector<std::uint8_t> header)
{
    if (recipe.Banks.size() > h::OldMaxBanks) return Fail("the older layout holds at most 38 banks");
    // This is written before the header grows, so the field has to lie within the h::BankCount
    // bytes that BuildContainer allocates.
    WriteLe16(&header[h::OldBankCount], static_cast<std::uint16_t>(recipe.Banks.size()));
    // The bank count decides where the data begins: up to 8 banks use the short header, 9 to 38
    // the long one. The resize zeroes the unused size entries, and the banks are appended right
    // behind it.
    header.resize(recipe.Banks.size() <= 8 ? h::OldDataShort : h::OldDataLong, 0);
    for (std::size_t i = 0; i < recipe.Banks.size(); ++i) {
        // Sizes are 16-bit here: a bank holds at most 0xFFFF of its 0x10000-byte stride.
        if (recipe.Banks[i].size() > 0xFFFF)
            return Fail("bank " + std::to_string(i) + " is longer than the older layout's 0xFFFF bytes");
        WriteLe16(&header[h::OldBankSizeTable + 2 * i], static_cast<std::uint16_t>(recipe.Banks[i].size()));
    }
    for (std::size_t i = 0; i < recipe.Banks.size(); ++i) {
        // Scrambling works in place, so it is done on a copy and the recipe stays unchanged.
        std::vector<std::uint8_t> bank = recipe.Banks[i];
        // With a first byte of 0x5A the stored byte becomes 0x5A - 0x5A = 0, and a reader that
        // adds the addend to it gets the key 0x5A back. An empty bank has no first byte to key
        // with. Any other mode stores the bank plain.
        if (recipe.ScrambleMode == ScrambleModeSelfKeyed && !bank.empty()) {
            if (bank[0] != SelfKeyAddend)
                return Fail("bank " + std::to_string(i) +
                            " cannot be stored self-keyed: its first byte must be the self-key addend");
            // Any first stored byte s works: the key is s + addend and the first byte unpacks to
            // the addend. Storing 0 keys the bank with the addend itself.
            ScrambleBlock(bank.data(), bank.size(), SelfKeyAddend);
        }
        header.insert(header.end(), bank.begin(), bank.end());
    }
    return {std::move(header), {}};
}

SWriteResult BuildYfs3Layout(const SContainerRecipe& recipe, std::vector<std::uint8_t> header)
{
    header[h::IdeFlashType] = recipe.IdeFlashType;
    header[h::AtapiFlashType] = recipe.AtapiFlashType;
    std::copy(recipe.KeyBytes.begin(), recipe.KeyBytes.end(), header.begin() + h::KeyBytes);
    header[h::KernelType] = recipe.AtapiFlashKernelType;
    // The header arrives only h::BankCount bytes long, so it must grow before the 32-bit fields
    // are written. Ending exactly at the size table lets the entries below simply be appended.
    header.resize(h::BankSizeTable, 0);
    WriteLe32(&header[h::BankCount], static_cast<std::uint32_t>(recipe.Banks.size()));
    WriteLe32(&header[h::MaxBankSize], recipe.MaxBankSize);
    WriteLe32(&header[h::ReservedBlockCount], static_cast<std::uint32_t>(recipe.ReserveBlocks.size()));
    WriteLe32(&header[h::KernelBlockAddress], recipe.KernelBlockAddress);
    WriteLe32(&header[h::KernelBlockLength], recipe.KernelBlockLength);
    std::uint8_t word[4];
    for (std::size_t i = 0; i < recipe.Banks.size(); ++i) {
        // A bank may fill its stride exactly or fall short of it; only its real bytes are stored,
        // without padding.
        if (recipe.Banks[i].size() > recipe.MaxBankSize)
            return Fail("bank " + std::to_string(i) + " is longer than the stride");
        WriteLe32(word, static_cast<std::uint32_t>(recipe.Banks[i].size()));
        header.insert(header.end(), word, word + 4);
    }
    // The address and length pairs follow the last bank size directly, so their offset depends on
    // the bank count: with 2 banks they start 8 bytes after h::BankSizeTable. The bank data comes
    // behind the last pair.
    for (const auto& block : recipe.ReserveBlocks) {
        WriteLe32(word, block.Address);
        header.insert(header.end(), word, word + 4);
        WriteLe32(word, block.Length);
        header.insert(header.end(), word, word + 4);
    }
    // The recipe's default key bytes give (0x21 - 0x0E) * 0x5C + 0x93 = 1895, which is 0x67 modulo
    // 256.
    const std::uint8_t key = DeriveScrambleKey(recipe.KeyBytes.data());
    for (const auto& plain : recipe.Banks) {
        // The offset is kept rather than a pointer, because the insert may move the buffer. Each
        // bank is scrambled on its own, so the key stream starts afresh at its first byte.
        const std::size_t at = header.size();
        header.insert(header.end(), plain.begin(), plain.end());
        if (recipe.ScrambleMode == ScrambleModeYfs3) ScrambleBlock(header.data() + at, plain.size(), key);
    }
    return {std::move(header), {}};
}

}  // namespace

SWriteResult BuildContainer(const SContainerRecipe& recipe)
{
    // Only the part common to both layouts is allocated here; each builder extends it to its own
    // size.
    std::vector<std::uint8_t> header(h::BankCount, 0);
    std::copy(YfsMagic.begin(), YfsMagic.end(), header.begin());
    header[h::FormatVersion] = static_cast<std::uint8_t>(recipe.FormatVersion);
    header[h::ScrambleMode] = recipe.ScrambleMode;
    // A checksum given in the recipe is written as it is, without being compared with the banks.
    WriteLe16(&header[h::HeaderCheckSum], recipe.HeaderCheckSum.value_or(ImageCheckSumOf(recipe)));
    // The version is a character, not a number: '3' selects the YFS3 layout, while the digit value
    // 3 would be refused.
    switch (recipe.FormatVersion) {
    case '3': return BuildYfs3Layout(recipe, std::move(header));
    case ' ':
    case '1':
    case '2': return BuildOlderLayout(recipe, std::move(header));
    default: return Fail(std::string("unknown format version '") + recipe.FormatVersion + "'");
    }
}

std::vector<std::vector<std::uint8_t>> SplitIntoBanks(std::span<const std::uint8_t> image, std::uint32_t bankSize)
{
    std::vector<std::vector<std::uint8_t>> banks;
    // A step of zero would never move the loop forward.
    if (bankSize == 0) return banks;
    for (std::size_t at = 0; at < image.size(); at += bankSize) {
        // An image of 0x28000 bytes cut at 0x10000 gives banks of 0x10000, 0x10000 and 0x8000
        // bytes. An empty image gives none.
        const std::size_t n = std::min<std::size_t>(bankSize, image.size() - at);
        banks.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                           image.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return banks;
}

SWriteResult BuildCvtFile(const std::string& identText, std::span<const std::uint8_t> data, std::uint16_t firstWord,
                          std::uint16_t secondWord)
{
    if (identText.size() > CvtIdentLength) return Fail("the identification text is longer than 36 bytes");
    // A text shorter than the signature compares unequal and is refused too.
    if (identText.compare(0, CvtSignature.size(), CvtSignature) != 0)
        return Fail("the identification text must begin with \"Philips\"");
    std::vector<std::uint8_t> file(CvtIdentLength, 0);
    std::copy(identText.begin(), identText.end(), file.begin());
    file.insert(file.end(), data.begin(), data.end());
    // The file comes to 40 bytes plus the data, so it meets the length rule for CVT images only
    // when the data is a multiple of 16384 bytes; that is not checked here.
    file.resize(file.size() + 4);
    WriteBe16(&file[file.size() - 4], firstWord);
    WriteBe16(&file[file.size() - 2], secondWord);
    return {std::move(file), {}};
}

}  // namespace yfs
