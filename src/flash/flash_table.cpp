// SPDX-License-Identifier: MIT
#include "flash/flash_table.h"

#include "flash/flash_procedures.h"

namespace yfs {

namespace {

// Maps a flash type number to the row holding its flash procedure, firmware check and backup
// refusal. The procedure and check lookups both go through the row lookup, so a type without a row
// gives null in all three. MTK, MTK2 and MTK4 share one procedure; MTK3 shares just their check.
constexpr const char* AliHasNoRead = "an ALI drive has no command to read its flash: no backup can be taken";

constexpr SAtapiFlashEntry Table[] = {
    {AtapiMtk, AtapiFlashMtk, CheckMtkFirmware, nullptr},
    {AtapiAli, AtapiFlashAli, CheckAliFirmware, AliHasNoRead},
    {AtapiMtk2, AtapiFlashMtk, CheckMtkFirmware, nullptr},
    {AtapiMtk3, AtapiFlashMtk3, CheckMtkFirmware, nullptr},
    {AtapiMtk4, AtapiFlashMtk, CheckMtkFirmware, nullptr},
    {AtapiMtk5, AtapiFlashMtk5, CheckMtk5Firmware, nullptr},
    {AtapiMtk6, AtapiFlashMtk6, CheckMtk6Firmware, nullptr},
};

}  // namespace

std::span<const SAtapiFlashEntry> AtapiFlashTable()
{
    return Table;
}

const SAtapiFlashEntry* FindAtapiFlashEntry(std::uint8_t type)
{
    // Returned rows point into the static table, so callers may keep them without owning them.
    for (const SAtapiFlashEntry& entry : Table)
        if (entry.Type == type) return &entry;
    return nullptr;
}

TAtapiFlashProcedure FindAtapiFlashProcedure(std::uint8_t type)
{
    const SAtapiFlashEntry* entry = FindAtapiFlashEntry(type);
    return entry != nullptr ? entry->Procedure : nullptr;
}

TAtapiFlashCheck FindAtapiFlashCheck(std::uint8_t type)
{
    const SAtapiFlashEntry* entry = FindAtapiFlashEntry(type);
    return entry != nullptr ? entry->Check : nullptr;
}

}  // namespace yfs
