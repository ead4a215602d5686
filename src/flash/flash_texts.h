// SPDX-License-Identifier: MIT
#pragma once
// The failure texts of the flash procedures.

#include <cstdint>
#include <string>

namespace yfs {

inline constexpr const char* FlashFailedText = "Flash failed !";
// A drive that has given no answer at all for five minutes while it was being waited for.
inline constexpr const char* DriveNoLongerAnswersText =
    "The drive no longer answers! Do not switch off the computer before the drive has been checked.";
// Firmware the command set cannot carry, refused before anything is sent.
inline constexpr const char* FirmwareTooShortText = "Firmware is shorter than 131072 bytes!";
inline constexpr const char* TooManyBanksText = "Firmware has more than 256 banks!";
inline constexpr const char* TooManyBlocksText = "Firmware has more than 255 blocks!";
inline constexpr const char* NoBlockText = "Firmware is shorter than one block!";
inline constexpr const char* CvtNotWholeBlocksText = "Firmware is not whole 16 KiB blocks!";
inline constexpr const char* UnsentTailText = "Firmware data after the last whole block would not be flashed!";

// "Bank 3 is longer than 65534 bytes!"
std::string BankTooLongText(std::uint32_t bank);
// "Bank 3 reaches past the end of the firmware!"
std::string BankOutsideImageText(std::uint32_t bank);
// The CVT block write failed: sense byte 2 (the whole byte), ASC and ASCQ, as two hex digits each.
std::string CvtFailureText(std::uint8_t byte2, std::uint8_t asc, std::uint8_t ascq);

}  // namespace yfs
