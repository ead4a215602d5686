// SPDX-License-Identifier: MIT
#pragma once
// The parsed description of one firmware, from a YFS3 container or a CVT image.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yfs {

struct SYFSReserveBlock {
    std::uint32_t Address = 0;
    std::uint32_t Length = 0;
    bool operator==(const SYFSReserveBlock&) const = default;
};

struct SYFSParameter {
    std::uint16_t HeaderCheckSum = 0;
    std::uint16_t SecondCheckWord = 0;  // CVT only
    std::uint8_t IdeFlashType = 0;
    std::uint8_t AtapiFlashType = 0;
    std::uint8_t AtapiFlashKernelType = 0;
    std::vector<SYFSReserveBlock> ReserveBlocks;
    std::uint32_t MaxBankSize = 0;
    std::vector<std::uint32_t> BankSizes;
    std::uint32_t KernelBlockAddress = 0;
    std::uint32_t KernelBlockLength = 0;
    std::string IdentText;  // CVT only
    bool operator==(const SYFSParameter&) const = default;
};

// ATAPI flash type codes, which select the flash procedure.
enum EAtapiFlashType : std::uint8_t {
    AtapiNotSupported = 0,
    AtapiMtk = 1,
    AtapiAli = 2,
    AtapiMtk2 = 3,
    AtapiMtk3 = 4,
    AtapiMtk4 = 5,
    AtapiMtk5 = 6,
    AtapiMtk6 = 7,
};

// The system's names of the flash type codes; an empty view for a code without a name.
std::string_view IdeFlashTypeName(std::uint8_t code);
std::string_view AtapiFlashTypeName(std::uint8_t code);

}  // namespace yfs
