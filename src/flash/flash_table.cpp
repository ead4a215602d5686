#include "flash/flash_table.h"

#include "flash/flash_procedures.h"

namespace yfs {

namespace {

constexpr SAtapiFlashEntry Table[] = {
    {AtapiMtk, AtapiFlashMtk},   {AtapiAli, AtapiFlashAli},   {AtapiMtk2, AtapiFlashMtk},
    {AtapiMtk3, AtapiFlashMtk3}, {AtapiMtk4, AtapiFlashMtk},  {AtapiMtk5, AtapiFlashMtk5},
    {AtapiMtk6, AtapiFlashMtk6},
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
