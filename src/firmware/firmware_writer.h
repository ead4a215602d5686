// SPDX-License-Identifier: MIT
#pragma once
// Writing firmware files, the inverse of the readers: YFS3 containers in either layout, plain or
// scrambled, and CVT files. Used by the maker's tool and by every test fixture.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "firmware/yfs_parameter.h"

namespace yfs {

struct SContainerRecipe {
    char FormatVersion = '3';  // '3', or ' ', '1', '2' for the older layout
    // YFS3: 2 scrambles with the header key. Older layout: 1 scrambles self-keyed, which needs
    // every bank's first byte to be SelfKeyAddend (that byte always unpacks to it).
    std::uint8_t ScrambleMode = 0;
    std::uint8_t IdeFlashType = 1;
    std::uint8_t AtapiFlashType = 1;
    std::uint8_t AtapiFlashKernelType = 0;
    std::array<std::uint8_t, 4> KeyBytes{0x5C, 0x21, 0x0E, 0x93};
    std::uint32_t MaxBankSize = 0x10000;  // YFS3 only; the older layout's stride is 0x10000
    std::vector<std::vector<std::uint8_t>> Banks;
    std::vector<SYFSReserveBlock> ReserveBlocks;  // YFS3 only
    std::uint32_t KernelBlockAddress = 0;
    std::uint32_t KernelBlockLength = 0;
    std::optional<std::uint16_t> HeaderCheckSum;  // computed over the unpacked image when absent
};

struct SWriteResult {
    std::vector<std::uint8_t> Bytes;
    std::string Error;  // empty on success
};

SWriteResult BuildContainer(const SContainerRecipe& recipe);

// Cuts a raw image into banks of `bankSize` bytes; the last bank may be shorter.
std::vector<std::vector<std::uint8_t>> SplitIntoBanks(std::span<const std::uint8_t> image, std::uint32_t bankSize);

// A CVT file: the identification text zero-padded to 36 bytes (at most 35 characters are read
// back), the data, then the two trailer words big-endian.
SWriteResult BuildCvtFile(const std::string& identText, std::span<const std::uint8_t> data, std::uint16_t firstWord,
                          std::uint16_t secondWord);

}  // namespace yfs
