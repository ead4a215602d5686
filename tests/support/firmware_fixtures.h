// SPDX-License-Identifier: MIT
#pragma once
// Firmware files for tests, made with the writers: containers whose image carries a given
// identity, and CVT files.

#include <string>
#include <vector>

#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"

namespace yfs::test {

struct SFirmwareIdentity {
    std::string Model = "YOVA    DVD-RW YD-1608  ";
    std::string Revision = "1.08";
    std::string VendorInfo = "051201";
    std::string HardwareId = "A3";  // in a hardware-ID block
};

inline std::vector<std::uint8_t> IdentityContainer(const SFirmwareIdentity& id = {}, bool scrambled = true,
                                                   std::vector<SYFSReserveBlock> reserve = {}, std::uint32_t seed = 1,
                                                   std::uint8_t atapiFlashType = 4, std::uint32_t bankSize = 0x10000)
{
    SIdentityImageRecipe image;
    image.Size = 0x20000;
    image.Model = id.Model;
    image.Revision = id.Revision;
    image.VendorInfo = id.VendorInfo;
    image.HardwareIdBlockId = id.HardwareId;
    image.Seed = seed;
    SContainerRecipe recipe;
    recipe.ScrambleMode = scrambled ? 2 : 0;
    recipe.AtapiFlashType = atapiFlashType;
    recipe.Banks = SplitIntoBanks(MakeIdentityImage(image), bankSize);
    recipe.ReserveBlocks = std::move(reserve);
    return BuildContainer(recipe).Bytes;
}

inline std::vector<std::uint8_t> CvtFile(std::size_t blocks = 2, const std::string& ident = "Philips CDD5301")
{
    std::vector<std::uint8_t> data(blocks * 16384);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3);
    return BuildCvtFile(ident, data, 0x1234, 0x5678).Bytes;
}

// A raw image for a drive that really flashes: it carries the identity of one revision (in a
// second template too, as MTK6 firmware is read from it).
inline std::vector<std::uint8_t> FlashingImage(const std::string& revision, std::uint32_t seed, std::uint32_t size,
                                               const std::string& model = "YOVA    DVD-RW YD-1608  ")
{
    SIdentityImageRecipe recipe;
    recipe.Size = size;
    recipe.Model = model;
    recipe.Revision = revision;
    recipe.VendorInfo = "051201";
    recipe.HardwareIdBlockId = "A3";
    recipe.SecondRevision = revision;
    recipe.Seed = seed;
    return MakeIdentityImage(recipe);
}

// The container of a flash family for such an image: the MTK write command carries at most
// 65 534 bytes of a bank, so the MTK and MTK3 banks are that long (the last two bytes of each
// 64 KiB stay zero). One reserved range, 0x1FD00 + 0x300, blank.
inline std::vector<std::uint8_t> FlashingContainer(std::uint8_t type, const std::vector<std::uint8_t>& raw)
{
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.AtapiFlashType = type;
    recipe.IdeFlashType = 4;
    const bool shortBanks = type == 1 || type == 3 || type == 4 || type == 5;
    // The reserved range is blank, as a maker ships it: the drive keeps its own bytes there, and
    // the commit's header checksum then is the sum of exactly what the drive receives.
    std::vector<std::uint8_t> image = raw;
    std::fill_n(image.begin() + 0x1FD00, 0x300, std::uint8_t{0});
    for (std::uint32_t at = 0; at < image.size(); at += 0x10000)
        recipe.Banks.emplace_back(image.begin() + at, image.begin() + at + (shortBanks ? 65534 : 0x10000));
    recipe.ReserveBlocks = {{0x1FD00, 0x300}};
    return BuildContainer(recipe).Bytes;
}

}  // namespace yfs::test
