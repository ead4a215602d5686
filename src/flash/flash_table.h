// SPDX-License-Identifier: MIT
#pragma once
// Which procedure flashes which ATAPI flash type. CVT images are chosen by CvtMode, not here.

#include <cstdint>
#include <span>

#include "firmware/yfs_parameter.h"
#include "flash/flash_context.h"

namespace yfs {

using TAtapiFlashProcedure = TFlashResult (*)(SFlashContext& context, EDriveIndex drive);
// The refusals a procedure makes before its first command, asked without a drive.
using TAtapiFlashCheck = TFlashResult (*)(SFlashContext& context);

struct SAtapiFlashEntry {
    EAtapiFlashType Type;
    TAtapiFlashProcedure Procedure;
    TAtapiFlashCheck Check;
    // Why the family's flash cannot be read for a backup (its command set has no read command);
    // none when it reads with the MTK read command the verification uses.
    const char* BackupRefusal;
};

std::span<const SAtapiFlashEntry> AtapiFlashTable();
// The procedure of a flash type; none for type 0 and the types above 7.
TAtapiFlashProcedure FindAtapiFlashProcedure(std::uint8_t type);
// The pre-flight check of a flash type; none where there is no procedure.
TAtapiFlashCheck FindAtapiFlashCheck(std::uint8_t type);
// The row of a flash type; none for type 0 and the types above 7.
const SAtapiFlashEntry* FindAtapiFlashEntry(std::uint8_t type);

}  // namespace yfs
