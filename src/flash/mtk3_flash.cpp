// SPDX-License-Identifier: MIT
// MTK3 controllers: as MTK, with commit function 05h and the completion poll.

#include "flash/completion_poll.h"
#include "flash/flash_procedures.h"
#include "flash/flash_window.h"
#include "flash/io_register_setting.h"
#include "flash/mtk_commands.h"

namespace yfs {

// Checks the firmware, queries the drive, writes the banks, commits them and returns the outcome
// of the completion poll. One 12-byte block serves the whole run: the write phase fills in each
// bank, then the commit overwrites its function, count and checksum bytes. A failed write returns
// before the commit is sent.
TFlashResult AtapiFlashMtk3(SFlashContext& context, EDriveIndex drive)
{
    if (auto refused = CheckMtkFirmware(context)) return refused;
    SendMtkQuery(drive);
    BYTE block[12];
    PrepareMtkWrite(block);
    ShowWarningBanner(context);
    EnterPhase(context, EFlashPhase::Writing);
    std::uint32_t banksSent = 0;
    if (auto failure = MtkWritePhase(context, drive, block, banksSent)) return failure;
    // The commit carries the number of writes that succeeded, so it must be built after the write
    // phase.
    MakeMtkCommit(block, Mtk3CommitFunction, banksSent, context.Firmware.CurrentFirmware.HeaderCheckSum);
    if (auto failure = SendMtkCommit(context, drive, block)) return failure;
    IORegisterSetting registers(drive);
    PumpWindowMessages(context);
    context.ProgressBar1.SetPosition(context.ProgressBar1.Max / 4);
    return CompletionPoll(context, drive, Mtk3Poll);
}

}  // namespace yfs
