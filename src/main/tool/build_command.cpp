// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "firmware/firmware_writer.h"
#include "firmware/yfs_container.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// Every option is taken as text and checked here, so that a value that does not fit its field
// is refused with the option's name instead of being cut to size.
struct SBuildOptions {
    std::string Output;
    std::string Image;
    std::vector<std::string> BankFiles;
    // Kept as text because Recipe stores the character itself as the format version: '3' selects
    // the YFS3 layout, which is the default here.
    std::string Format = "3";
    bool Scramble = false;
    // The optional fields stay empty until their option is given. Recipe relies on that twice: an
    // absent value leaves the recipe's own default in place, and a present one can be refused when
    // it does not belong to the chosen layout.
    std::optional<std::string> IdeType;
    std::optional<std::string> AtapiType;
    std::optional<std::string> KernelType;
    std::optional<std::string> Stride;
    std::optional<std::string> Key;          // b0,b1,b2,b3
    std::vector<std::string> Reserve;        // ADDRESS,LENGTH each
    std::optional<std::string> KernelBlock;  // ADDRESS,LENGTH
    std::optional<std::string> CheckSum;
};

// Thrown by the helpers below and caught in RunBuild, which prints Text. It does not derive from
// std::exception, so a handler for that type would miss it.
struct SBuildError {
    std::string Text;
};

// The buffer has room to spare: the prefix, at most 16 digits for 64 bits and the terminator take
// 19 characters.
std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// A number in decimal or with a 0x prefix, at most `max`.
std::uint64_t Number(const std::string& option, const std::string& text, std::uint64_t max)
{
    // The size test makes a bare "0x" count as decimal; parsing then stops at the 'x' and the text
    // is refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    std::uint64_t value = 0;
    // from_chars reads an unsigned value without accepting a sign, blanks or a prefix, and reports
    // overflow as an error. Comparing `stop` with `end` also refuses trailing text, so "12k" is
    // not taken as 12.
    const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
    if (begin == end || error != std::errc() || stop != end)
        throw SBuildError{option + " \"" + text + "\" is not a number"};
    // The limit is tested on the full 64-bit value, before callers cast it down. With a limit of
    // 0xFF, 256 is refused here; a bare cast to a byte would have turned it into 0.
    if (value > max) throw SBuildError{option + " " + text + " is larger than " + Hex(max)};
    return value;
}

// A comma-separated list of exactly `count` numbers, each at most `max`.
std::vector<std::uint64_t> Numbers(const std::string& option, const std::string& text, std::size_t count,
                                   std::uint64_t max, const char* form)
{
    std::vector<std::uint64_t> values;
    std::size_t at = 0;
    // Cuts the text at the commas: "0x10,0x20" has its comma at 4, giving "0x10", then `at`
    // becomes 5 and the rest is "0x20". An empty piece, as in "1,,2" or after a trailing comma,
    // goes to Number and is refused there.
    for (;;) {
        const std::size_t comma = text.find(',', at);
        values.push_back(Number(option, text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), max));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Checked after parsing, so a malformed number is reported before a wrong count. Callers index
    // the result without a size test and depend on this.
    if (values.size() != count) throw SBuildError{option + " \"" + text + "\" must be " + form};
    return values;
}

// Refuses an option that was given although the older layout has no use for it, rather than
// dropping it silently.
void YfsOnly(bool older, const std::optional<std::string>& value, const char* option)
{
    if (older && value) throw SBuildError{std::string(option) + " applies to the YFS3 layout (--format 3) only"};
}

// Turns the option texts into a recipe without touching any file. The format comes first because
// it decides which other options are allowed and which scramble mode applies. The banks are still
// missing afterwards; ReadBanks adds them.
SContainerRecipe Recipe(const SBuildOptions& o)
{
    SContainerRecipe recipe;
    // Accepts exactly one character out of blank, 1, 2 and 3; the length test also keeps an empty
    // text from reaching the lookup.
    if (o.Format.size() != 1 || std::string(" 123").find(o.Format[0]) == std::string::npos)
        throw SBuildError{"--format must be 3, 2, 1 or a blank"};
    recipe.FormatVersion = o.Format[0];
    const bool older = recipe.FormatVersion != '3';
    YfsOnly(older, o.IdeType, "--ide-type");
    YfsOnly(older, o.AtapiType, "--atapi-type");
    YfsOnly(older, o.KernelType, "--kernel-type");
    YfsOnly(older, o.Stride, "--stride");
    YfsOnly(older, o.Key, "--key");
    YfsOnly(older, o.KernelBlock, "--kernel-block");
    if (older && !o.Reserve.empty()) throw SBuildError{"--reserve applies to the YFS3 layout (--format 3) only"};

    // The same flag selects a different mode per layout: self-keyed for the older ones, the YFS3
    // mode for format 3, and 0 when it is not given.
    recipe.ScrambleMode = o.Scramble ? (older ? ScrambleModeSelfKeyed : ScrambleModeYfs3) : 0;
    // The type codes the updater knows.
    if (o.IdeType) recipe.IdeFlashType = static_cast<std::uint8_t>(Number("--ide-type", *o.IdeType, 4));
    if (o.AtapiType) recipe.AtapiFlashType = static_cast<std::uint8_t>(Number("--atapi-type", *o.AtapiType, 7));
    if (o.KernelType) recipe.AtapiFlashKernelType = static_cast<std::uint8_t>(Number("--kernel-type", *o.KernelType, 0xFF));
    if (o.Stride) {
        recipe.MaxBankSize = static_cast<std::uint32_t>(Number("--stride", *o.Stride, MaxImageLength));
        // Number sets an upper limit but lets 0 through, so a zero stride has to be refused before
        // ReadBanks cuts the image by it.
        if (recipe.MaxBankSize == 0) throw SBuildError{"--stride 0 leaves no room for a bank"};
    }
    if (o.Key) {
        const auto key = Numbers("--key", *o.Key, 4, 0xFF, "four bytes b0,b1,b2,b3");
        for (std::size_t i = 0; i < 4; ++i) recipe.KeyBytes[i] = static_cast<std::uint8_t>(key[i]);
    }
    // Here the pair only has to fit 32 bits. Whether the block lies inside the image is tested in
    // ReadBanks, once the number of banks is known.
    for (const std::string& block : o.Reserve) {
        const auto pair = Numbers("--reserve", block, 2, 0xFFFFFFFF, "ADDRESS,LENGTH");
        recipe.ReserveBlocks.push_back({static_cast<std::uint32_t>(pair[0]), static_cast<std::uint32_t>(pair[1])});
    }
    if (o.KernelBlock) {
        const auto pair = Numbers("--kernel-block", *o.KernelBlock, 2, 0xFFFFFFFF, "ADDRESS,LENGTH");
        recipe.KernelBlockAddress = static_cast<std::uint32_t>(pair[0]);
        recipe.KernelBlockLength = static_cast<std::uint32_t>(pair[1]);
    }
    if (o.CheckSum) recipe.HeaderCheckSum = static_cast<std::uint16_t>(Number("--checksum", *o.CheckSum, 0xFFFF));
    return recipe;
}

// Needs a recipe already filled by Recipe: the stride decides how the image is cut, and the
// reserved blocks are checked against the resulting length.
void ReadBanks(const SBuildOptions& o, SContainerRecipe& recipe)
{
    if (!o.Image.empty()) {
        SReadResult image = ReadWholeFile(o.Image);
        if (!image.Bytes) throw SBuildError{image.Error};
        recipe.Banks = SplitIntoBanks(*image.Bytes, recipe.MaxBankSize);
    }
    // The order on the command line becomes the bank order.
    for (const auto& path : o.BankFiles) {
        SReadResult bank = ReadWholeFile(path);
        if (!bank.Bytes) throw SBuildError{bank.Error};
        recipe.Banks.push_back(std::move(*bank.Bytes));
    }
    // The updater refuses a container with no banks ("GetYFSLength").
    if (recipe.Banks.empty()) throw SBuildError{"no banks: give a non-empty --image or at least one --bank"};
    // The length counts a full stride per bank, whatever the size of the files: three banks at a
    // stride of 0x10000 make 0x30000. The 64-bit factor keeps the product from wrapping before it
    // is compared.
    const std::uint64_t imageLength = recipe.Banks.size() * std::uint64_t{recipe.MaxBankSize};
    if (imageLength > MaxImageLength)
        throw SBuildError{"the image of " + std::to_string(recipe.Banks.size()) + " banks of " + Hex(recipe.MaxBankSize) +
                          " bytes is larger than " + Hex(MaxImageLength) + " bytes"};
    for (const SYFSReserveBlock& block : recipe.ReserveBlocks)
        if (!ReserveBlockInsideImage(block, imageLength))
            throw SBuildError{"--reserve " + Hex(block.Address) + "," + Hex(block.Length) +
                              " reaches past the end of the image (" + Hex(imageLength) + " bytes)"};
}

// Runs the steps in a fixed order: options, banks, container, load check, file. A failure in one
// of them throws past the rest, is printed and gives exit code 1.
int RunBuild(const SBuildOptions& o)
{
    try {
        SContainerRecipe recipe = Recipe(o);
        ReadBanks(o, recipe);
        SWriteResult written = BuildContainer(recipe);
        if (!written.Error.empty()) throw SBuildError{written.Error};
        // What is written must load in the updater.
        if (const std::string problem = DescribeContainerProblem(written.Bytes); !problem.empty())
            throw SBuildError{"the container would not load: " + problem};
        // Writing comes last, so a recipe that fails earlier leaves an existing output file as it
        // was.
        if (const std::string error = WriteFileAtomically(o.Output, written.Bytes, 0644); !error.empty())
            throw SBuildError{error};
        return 0;
    } catch (const SBuildError& e) {
        std::fprintf(stderr, "yfs-tool build: %s; nothing written\n", e.Text.c_str());
        return 1;
    }
}

}  // namespace

// The options live in a shared pointer that the callback copies, because parsing happens after
// this function has returned. `exitCode` is captured by reference and must outlive the parsing.
void AddBuildCommand(CLI::App& app, int& exitCode)
{
    auto o = std::make_shared<SBuildOptions>();
    CLI::App* cmd = app.add_subcommand("build", "build a YFS3 container from a raw image or one file per bank");
    cmd->add_option("-o,--output", o->Output, "container file to write")->required();
    auto* image = cmd->add_option("--image", o->Image, "raw image, cut into banks of the stride");
    // The exclusion means ReadBanks gets its banks from one source, not a mixture of both.
    cmd->add_option("--bank", o->BankFiles, "one file per bank, in bank order")->excludes(image);
    cmd->add_option("--format", o->Format, "layout: 3 (YFS3), or 2, 1 or a blank (older layout)");
    cmd->add_flag("--scramble", o->Scramble, "store the banks scrambled (YFS3: header key; older: self-keyed)");
    cmd->add_option("--ide-type", o->IdeType, "IDE flash type code, 0 to 4 (YFS3 only; default 1)");
    cmd->add_option("--atapi-type", o->AtapiType, "ATAPI flash type code, 0 to 7 (YFS3 only; default 1)");
    cmd->add_option("--kernel-type", o->KernelType, "ATAPI flash kernel type code, 0 to 255 (YFS3 only)");
    cmd->add_option("--stride", o->Stride, "bank stride (MaxBankSize), YFS3 only; default 0x10000");
    cmd->add_option("--key", o->Key, "the four key bytes b0,b1,b2,b3 (YFS3 only)");
    // One text per use, with repeated uses collected: two --reserve options give two entries. The
    // comma stays inside the text for Numbers to split.
    cmd->add_option("--reserve", o->Reserve, "a reserved block as ADDRESS,LENGTH inside the image (repeatable)")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->add_option("--kernel-block", o->KernelBlock, "kernel block as ADDRESS,LENGTH (YFS3 only)");
    cmd->add_option("--checksum", o->CheckSum, "header checksum (0 to 0xFFFF) to store instead of the image's own");
    cmd->callback([o, &exitCode] { exitCode = RunBuild(*o); });
}

}  // namespace yfs::tool
