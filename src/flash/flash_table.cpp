#include "flash/flash_table.h"

#include "flash/flash_procedures.h"

namespace yfs {

namespace {

constexpr SAtapiFlashEntry Table[] = {
    {AtapiMtk, AtapiFlashMtk, CheckMtkFirmware},    {AtapiAli, AtapiFlashAli, CheckAliFirmware},
    {AtapiMtk2, AtapiFlashMtk, CheckMtkFirmware},   {AtapiMtk3, AtapiFlashMtk3, CheckMtkFirmware},
    {AtapiMtk4, AtapiFlashMtk, CheckMtkFirmware},   {AtapiMtk5, AtapiFlashMtk5, CheckMtk5Firmware},
    {AtapiMtk6, AtapiFlashMtk6, CheckMtk6Firmware},
};

}  // namespace

std::span<const SAtapiFlashEntry> AtapiFlashTable()
{
    return Table;
}

TAtapiFlashProcedure FindAtapiFlashProcedure(std::uint8_t type)
{
    for (const SAtapiFlashEntry& entry : Table)
        if (entry.Type == type) return entry.Procedure;
    return nullptr;
}

}  // namespace yfs

namespace yfs {

TAtapiFlashCheck FindAtapiFlashCheck(std::uint8_t type)
{
    for (const SAtapiFlashEntry& entry : Table)
        if (entry.Type == type) return entry.Check;
    return nullptr;
}

}  // namespace yfs
