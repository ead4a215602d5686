// SPDX-License-Identifier: MIT
#pragma once
// The drive's instance key in the Windows 9x registry (HKEY_LOCAL_MACHINE\Enum\SCSI) and its
// "AutoInsertNotification" value. The identity is the 24-character model name followed by the
// 4-character revision.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace yfs {

inline constexpr std::uint8_t AutoInsertNotificationUnknown = 2;

bool OpenScsiEnumKey(const std::string& identity, platform::HKEY& key);
std::vector<std::string> ListInstanceKeys(platform::HKEY key);
bool FindDriveInstanceKey(const std::string& identity, platform::HKEY& key);
std::uint8_t ReadAutoInsertNotification(const std::string& identity);
bool WriteAutoInsertNotification(const std::string& identity, std::uint8_t value);

// "Enum\SCSI\" and the first 25 characters of the identity, blanks made underscores.
std::string ScsiEnumKeyPath(const std::string& identity);

}  // namespace yfs
