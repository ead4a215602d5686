// SPDX-License-Identifier: MIT
#pragma once
// The MTK family's vendor commands (query, write, commit) and the write phase that the MTK and
// MTK3 procedures share.

#include <cstdint>

#include "drive/aspi.h"
#include "flash/flash_context.h"

namespace yfs {

inline constexpr std::uint32_t MtkBankBytes = 65536;
inline constexpr std::uint32_t MtkLongestBank = 65534;   // a longer bank rounds past the 16-bit count
inline constexpr std::uint32_t MtkMostBanks = 256;        // bank numbers travel in one byte
inline constexpr std::uint32_t MtkQueryReplyBytes = 65535;
inline constexpr std::uint32_t MtkCommitDataBytes = 128;

inline constexpr BYTE MtkWriteFunction = 0x05;
inline constexpr BYTE MtkCommitFunction = 0x04;
inline constexpr BYTE Mtk3CommitFunction = 0x05;

// The query; neither its outcome nor its reply is examined.
void SendMtkQuery(EDriveIndex drive);
// The write command block with no bank and no count yet.
void PrepareMtkWrite(BYTE block[12]);
// Bank number and 16-bit big-endian count (or offset) in bytes 7-9.
void SetMtkBank(BYTE block[12], std::uint32_t bank, std::uint32_t count);

// Refuses what the write phase cannot carry: more banks than bank numbers, a bank longer than
// 65 534 bytes or reaching past the image in the bank-size layout.
TFlashResult CheckMtkWriteLayout(SFlashContext& context);
// Refuses more banks than bank numbers.
TFlashResult CheckMtkBankCount(std::uint64_t banks);

// The write phase: the bank-size layout when MaxBankSize is 65 536 (a zero pad byte after every
// bank, counts made even), the stride layout otherwise (65 536-byte strides, at most 65 534 bytes
// of each). "Flash failed !" at the first failed write; `banksSent` counts the writes sent.
TFlashResult MtkWritePhase(SFlashContext& context, EDriveIndex drive, BYTE block[12], std::uint32_t& banksSent);

// Turns the block into the commit command: the function byte, (banks sent + E0h) mod 256, the
// count 128 and the header checksum high byte first.
void MakeMtkCommit(BYTE block[12], BYTE function, std::uint32_t banksSent, std::uint16_t headerCheckSum);
// Sends the commit with the first 128 image bytes. Only an outright refusal (ILLEGAL REQUEST)
// counts: then nothing was committed and it is "Flash failed !". A drive that drops off or times
// out as it starts writing its flash is left to the wait after it.
TFlashResult SendMtkCommit(SFlashContext& context, EDriveIndex drive, const BYTE block[12]);

}  // namespace yfs
