// SPDX-License-Identifier: MIT
#pragma once
// The YFS3 firmware container: a header naming the chipset flash types and the bank layout,
// followed by the banks, optionally scrambled. Parsing fills an SYFSParameter and a flat image
// with bank i at i * MaxBankSize. The same entry points accept a length-prefixed CVT image.
//
// Every read stays inside the buffer: a header whose counts, sizes or tables do not fit the
// buffer, or whose banks are longer than their stride, is refused like a container without
// magic. Reserved blocks are kept as stored, also when they reach past the image.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "firmware/yfs_parameter.h"

namespace yfs {

inline constexpr std::string_view YfsMagic = "YOVA FILE SYSTEM";

// Header offsets shared by both layouts and of the YFS3 layout.
namespace yfs_header {
inline constexpr std::size_t FormatVersion = 0x18;
inline constexpr std::size_t ScrambleMode = 0x19;
inline constexpr std::size_t IdeFlashType = 0x1A;
inline constexpr std::size_t AtapiFlashType = 0x1B;
inline constexpr std::size_t KeyBytes = 0x1C;
inline constexpr std::size_t HeaderCheckSum = 0x20;
inline constexpr std::size_t KernelType = 0x22;
inline constexpr std::size_t BankCount = 0x24;
inline constexpr std::size_t MaxBankSize = 0x28;
inline constexpr std::size_t ReservedBlockCount = 0x2C;
inline constexpr std::size_t KernelBlockAddress = 0x30;
inline constexpr std::size_t KernelBlockLength = 0x34;
inline constexpr std::size_t BankSizeTable = 0x38;

// The older layout (' ', '1', '2').
inline constexpr std::size_t OldBankCount = 0x22;
inline constexpr std::size_t OldBankSizeTable = 0x24;
inline constexpr std::size_t OldDataShort = 0x40;  // up to 8 banks
inline constexpr std::size_t OldDataLong = 0x70;
inline constexpr std::size_t OldMaxBanks = 38;      // the size table must end before 0x70
inline constexpr std::uint32_t OldBankStride = 0x10000;
}  // namespace yfs_header

inline constexpr std::uint8_t ScrambleModeYfs3 = 2;
inline constexpr std::uint8_t ScrambleModeSelfKeyed = 1;

// Images larger than this are refused as unparseable: bank numbers travel in one byte, so no
// drive takes more than 256 banks, and this leaves room for banks of up to 256 KiB.
inline constexpr std::uint64_t MaxImageLength = 64ull << 20;

// The unpacked image size the buffer will produce; 0 when there is nothing to unpack (also when
// the buffer is too short to hold the fields the size is read from).
std::uint32_t GetYFSLength(std::span<const std::uint8_t> buffer);

// Fills `record` and `image` (the caller's zero-filled buffer of GetYFSLength bytes, or the CVT
// data length). False for a buffer that is not a parseable container or CVT image; the record
// and image are then left unchanged.
bool ParseFirmwareImage(std::span<const std::uint8_t> buffer, SYFSParameter& record, std::span<std::uint8_t> image);

// Why a buffer is not parseable, for the maker's tool: names the field and offset. Empty when
// ParseFirmwareImage would accept it with an image of GetYFSLength bytes.
std::string DescribeContainerProblem(std::span<const std::uint8_t> buffer);

// Where a container's header says its bank data ends: the length the whole file must have. 0
// when the header cannot be read that far (and for a CVT image).
std::uint64_t AnnouncedContainerLength(std::span<const std::uint8_t> buffer);

// True when the reserved block lies wholly inside an image of `imageLength` bytes. A block that
// does not is accepted all the same, in either layout, and cleared only up to the image's end.
inline bool ReserveBlockInsideImage(const SYFSReserveBlock& block, std::uint64_t imageLength)
{
    return std::uint64_t{block.Address} + block.Length <= imageLength;
}

}  // namespace yfs
