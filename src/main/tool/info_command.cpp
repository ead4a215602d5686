// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

#include "firmware/cvt_image.h"
#include "firmware/firmware_load.h"
#include "firmware/firmware_identity.h"
#include "firmware/yfs_container.h"
#include "config/settings_view.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

using Json = nlohmann::ordered_json;

// Loads a firmware file and describes it as one ordered JSON object, printed either as JSON or as
// "key: value" lines. RunInfo reads the file, has LoadFirmwareFile parse it and picks CvtInfo or
// ContainerInfo by the kind that was found. Addresses and checksums enter the object as hex
// strings, so both outputs show them alike. PrintText relies on the shape of that object: strings,
// arrays of strings, and plain numbers or booleans.
std::string Hex(std::uint64_t value, int digits)
{
    char text[24];
    // digits is a minimum width, filled with zeros: the value 31 gives "0x001F" with 4 digits and
    // "0x1F" with 1. The longest 64-bit value takes 18 characters and the terminator, which fits
    // the buffer.
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// An empty name means the code has no known name: code 7 without one gives "7 (unknown)".
std::string TypeText(std::uint8_t code, std::string_view name)
{
    return std::to_string(code) + " (" + (name.empty() ? std::string("unknown") : std::string(name)) + ")";
}

Json OffsetList(const std::vector<std::size_t>& offsets)
{
    Json list = Json::array();
    for (std::size_t offset : offsets) list.push_back(Hex(offset, 1));
    return list;
}

Json ContainerInfo(const SFirmwareLoad& f)
{
    const SYFSParameter& r = f.Record;
    // Summed over the loaded image and shown beside the header's own value; a mismatch becomes
    // CheckSumMatches false and does not stop the description.
    const std::uint16_t sum = CheckSum16(f.Image);
    // Json keeps insertion order, so the order of the assignments below is the order of the
    // printed output.
    Json info;
    info["kind"] = "YFS3 container";
    info["IdeFlashType"] = TypeText(r.IdeFlashType, IdeFlashTypeName(r.IdeFlashType));
    info["AtapiFlashType"] = TypeText(r.AtapiFlashType, AtapiFlashTypeName(r.AtapiFlashType));
    info["AtapiFlashKernelType"] = r.AtapiFlashKernelType;
    info["HeaderCheckSum"] = Hex(r.HeaderCheckSum, 4);
    info["ImageCheckSum16"] = Hex(sum, 4);
    info["CheckSumMatches"] = sum == r.HeaderCheckSum;
    info["GetYFSLength"] = f.YfsLength;
    info["MaxBankSize"] = Hex(r.MaxBankSize, 1);
    Json banks = Json::array();
    for (auto size : r.BankSizes) banks.push_back(Hex(size, 1));
    info["BankSizes"] = banks;
    Json reserve = Json::array();
    for (const auto& block : r.ReserveBlocks) reserve.push_back(Hex(block.Address, 1) + "+" + Hex(block.Length, 1));
    info["ReserveBlocks"] = reserve;
    // Blocks reaching past the image are accepted; the updater clears them up to the image's end.
    Json pastEnd = Json::array();
    for (const auto& block : r.ReserveBlocks)
        if (!ReserveBlockInsideImage(block, f.Image.size()))
            pastEnd.push_back(Hex(block.Address, 1) + "+" + Hex(block.Length, 1));
    // The key is left out when no block reaches past the end, so its presence alone tells a reader
    // of the output that one does.
    if (!pastEnd.empty()) info["ReserveBlocksPastImageEnd"] = pastEnd;
    info["KernelBlockAddress"] = Hex(r.KernelBlockAddress, 1);
    info["KernelBlockLength"] = Hex(r.KernelBlockLength, 1);
    // Texts cut from the image may hold bytes above 0x7F, and dump() throws on a string that is
    // not valid UTF-8, so each is converted before it is stored.
    info["Model"] = Latin1ToUtf8(GetFirmwareModelName(f.Image));
    info["Revision"] = Latin1ToUtf8(GetFirmwareVersion(f.Image, r.AtapiFlashType));
    info["VendorInfo"] = Latin1ToUtf8(GetFirmwareVendorInfo(f.Image, r.AtapiFlashType));
    info["HardwareId"] = Latin1ToUtf8(GetFirmwareHardwareId(f.Image));
    info["InquiryTemplates"] = OffsetList(FindInquiryTemplates(f.Image));
    info["HardwareIdBlocks"] = OffsetList(FindHardwareIdBlocks(f.Image));
    return info;
}

Json CvtInfo(const SFirmwareLoad& f)
{
    Json info;
    info["kind"] = "CVT image";
    info["IdentText"] = Latin1ToUtf8(f.Record.IdentText);
    // CVT images share the record type with containers, so the first trailer word sits in
    // HeaderCheckSum. Both trailer words are printed as found and are not compared with
    // DataCheckSum16 below.
    info["FirstTrailerWord"] = Hex(f.Record.HeaderCheckSum, 4);
    info["SecondTrailerWord"] = Hex(f.Record.SecondCheckWord, 4);
    info["GetYFSLength"] = f.YfsLength;
    info["DataLength"] = f.Image.size();
    info["BlockCount"] = CvtBlockCount(static_cast<std::uint32_t>(f.Image.size()));
    info["DataCheckSum16"] = Hex(CheckSum16(f.Image), 4);
    return info;
}

void PrintText(const Json& info)
{
    for (const auto& [key, value] : info.items()) {
        std::string text;
        if (value.is_string()) {
            text = value.get<std::string>();
            // The quotes make padding spaces at either end of these texts visible. A new text
            // field that may be padded has to be added to this list by its key.
            if (key == "Model" || key == "Revision" || key == "VendorInfo" || key == "HardwareId" || key == "IdentText")
                text = "\"" + text + "\"";
        } else if (value.is_array()) {
            // get<std::string>() throws on other types, so arrays put into the object must hold
            // strings. The items "0x10" and "0x20" give "0x10 0x20"; an empty array gives an empty
            // text.
            for (const auto& item : value) text += (text.empty() ? "" : " ") + item.get<std::string>();
        } else {
            text = value.dump();
        }
        // Texts from the file: no control byte reaches the terminal.
        std::printf("%s: %s\n", key.c_str(), EscapeSettingText(text).c_str());
    }
}

int RunInfo(const std::string& path, bool json)
{
    SReadResult file = ReadWholeFile(path);
    if (!file.Bytes) {
        std::fprintf(stderr, "yfs-tool info: %s\n", file.Error.c_str());
        return 1;
    }
    const SFirmwareLoad parsed = LoadFirmwareFile(*file.Bytes);
    // A CVT image of an odd length is described all the same: its length is part of what is shown.
    const bool describable = parsed.Loaded() || parsed.RefusedAt == EFirmwareLoadStep::CvtLength;
    if (!describable) {
        std::fprintf(stderr, "yfs-tool info: %s\n", FirmwareFileRefusal(path, parsed).c_str());
        return 1;
    }
    Json info = parsed.Cvt ? CvtInfo(parsed) : ContainerInfo(parsed);
    if (json)
        std::printf("%s\n", info.dump(2).c_str());
    else
        PrintText(info);
    return 0;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& exitCode)
{
    // CLI11 fills these during parsing, after this function has returned. The callback's copies of
    // the pointers keep them alive, while exitCode is held by reference and must outlive the
    // parse.
    auto path = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand("info", "describe a YFS3 container or CVT file");
    cmd->add_option("file", *path, "the firmware file")->required();
    cmd->add_flag("--json", *json, "print JSON");
    cmd->callback([path, json, &exitCode] { exitCode = RunInfo(*path, *json); });
}

}  // namespace yfs::tool
