#pragma once
// Which procedure flashes which ATAPI flash type. CVT images are chosen by CvtMode, not here.

#include <cstdint>
#include <span>

#include "firmware/yfs_parameter.h"
#include "flash/flash_context.h"

namespace yfs {

using TAtapiFlashProcedure = TFlashResult (*)(SFlashContext& context, EDriveIndex drive);

struct SAtapiFlashEntry {
    EAtapiFlashType Type;
    TAtapiFlashProcedure Procedure;
};

std::span<const SAtapiFlashEntry> AtapiFlashTable();
// The procedure of a flash type; none for type 0 and the types above 7.
TAtapiFlashProcedure FindAtapiFlashProcedure(std::uint8_t type);

}  // namespace yfs
