#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "firmware/firmware_writer.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

struct SBuildOptions {
    std::string Output;
    std::string Image;
    std::vector<std::string> BankFiles;
    std::string Format = "3";
    bool Scramble = false;
    int IdeType = 1;
    int AtapiType = 1;
    int KernelType = 0;
    std::uint32_t Stride = 0x10000;
    std::vector<std::uint32_t> KeyBytes{0x5C, 0x21, 0x0E, 0x93};
    std::vector<std::uint32_t> Reserve;      // address, length pairs
    std::vector<std::uint32_t> KernelBlock;  // address, length
    std::optional<std::uint32_t> CheckSum;
};

int Fail(const std::string& message)
{
    std::fprintf(stderr, "yfs-tool build: %s\n", message.c_str());
    return 1;
}

int RunBuild(const SBuildOptions& o)
{
    SContainerSpec recipe;
    if (o.Format.size() != 1 || std::string(" 123").find(o.Format[0]) == std::string::npos)
        return Fail("--format must be 3, 2, 1 or a blank");
    recipe.FormatVersion = o.Format[0];
    const bool older = recipe.FormatVersion != '3';
    recipe.ScrambleMode = o.Scramble ? (older ? 1 : 2) : 0;
    recipe.IdeFlashType = static_cast<std::uint8_t>(o.IdeType);
    recipe.AtapiFlashType = static_cast<std::uint8_t>(o.AtapiType);
    recipe.AtapiFlashKernelType = static_cast<std::uint8_t>(o.KernelType);
    recipe.MaxBankSize = older ? 0x10000 : o.Stride;
    for (std::size_t i = 0; i < 4; ++i) recipe.KeyBytes[i] = static_cast<std::uint8_t>(o.KeyBytes[i]);
    for (std::size_t i = 0; i + 1 < o.Reserve.size(); i += 2) recipe.ReserveBlocks.push_back({o.Reserve[i], o.Reserve[i + 1]});
    if (!o.KernelBlock.empty()) {
        recipe.KernelBlockAddress = o.KernelBlock[0];
        recipe.KernelBlockLength = o.KernelBlock[1];
    }
    if (o.CheckSum) recipe.HeaderCheckSum = static_cast<std::uint16_t>(*o.CheckSum);
    if (!o.Image.empty()) {
        SReadResult image = ReadWholeFile(o.Image);
        if (!image.Bytes) return Fail(image.Error);
        recipe.Banks = SplitIntoBanks(*image.Bytes, recipe.MaxBankSize);
    }
    for (const auto& path : o.BankFiles) {
        SReadResult bank = ReadWholeFile(path);
        if (!bank.Bytes) return Fail(bank.Error);
        recipe.Banks.push_back(std::move(*bank.Bytes));
    }
    SWriteResult written = BuildContainer(recipe);
    if (!written.Error.empty()) return Fail(written.Error);
    const std::string error = WriteFileAtomically(o.Output, written.Bytes, 0644);
    return error.empty() ? 0 : Fail(error);
}

}  // namespace

void AddBuildCommand(CLI::App& app, int& exitCode)
{
    auto o = std::make_shared<SBuildOptions>();
    CLI::App* cmd = app.add_subcommand("build", "build a YFS3 container from a raw image or one file per bank");
    cmd->add_option("-o,--output", o->Output, "container file to write")->required();
    auto* image = cmd->add_option("--image", o->Image, "raw image, cut into banks of the stride");
    cmd->add_option("--bank", o->BankFiles, "one file per bank, in bank order")->excludes(image);
    cmd->add_option("--format", o->Format, "layout: 3 (YFS3), or 2, 1 or a blank (older layout)");
    cmd->add_flag("--scramble", o->Scramble, "store the banks scrambled (YFS3: header key; older: self-keyed)");
    cmd->add_option("--ide-type", o->IdeType, "IDE flash type code")->check(CLI::Range(0, 255));
    cmd->add_option("--atapi-type", o->AtapiType, "ATAPI flash type code")->check(CLI::Range(0, 255));
    cmd->add_option("--kernel-type", o->KernelType, "ATAPI flash kernel type code")->check(CLI::Range(0, 255));
    cmd->add_option("--stride", o->Stride, "bank stride (MaxBankSize), YFS3 only");
    cmd->add_option("--key", o->KeyBytes, "the four key bytes")->expected(4)->delimiter(',')->check(CLI::Range(0, 255));
    cmd->add_option("--reserve", o->Reserve, "a reserved block as ADDRESS,LENGTH (repeatable)")
        ->expected(2)
        ->delimiter(',')
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->add_option("--kernel-block", o->KernelBlock, "kernel block as ADDRESS,LENGTH")->expected(2)->delimiter(',');
    cmd->add_option("--checksum", o->CheckSum, "header checksum to store instead of the image's own");
    cmd->callback([o, &exitCode] { exitCode = RunBuild(*o); });
}

}  // namespace yfs::tool
