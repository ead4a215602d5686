// SPDX-License-Identifier: MIT
// MTK, MTK2 and MTK4 controllers: query, one write per bank, commit, then the drive wait.

#include "flash/flash_procedures.h"
#include "flash/flash_window.h"
#include "flash/io_register_setting.h"
#include "flash/mtk_commands.h"

namespace yfs {

// Refuses unsuitable firmware, then queries the drive, writes the banks, commits them and waits
// for the drive to become ready. The command block passes from the write phase to the commit,
// which needs the count of banks written. Refused firmware and failed writes return before the
// commit.
TFlashResult CheckMtkFirmware(SFlashContext& context)
{
    return CheckMtkWriteLayout(context);
}

TFlashResult AtapiFlashMtk(SFlashContext& context, EDriveIndex drive)
{
    if (auto refused = CheckMtkFirmware(context)) return refused;
    ui::TProgressBar& bar = context.ProgressBar1;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max / 3);
    SendMtkQuery(drive);
    BYTE block[12];
    PrepareMtkWrite(block);
    ShowWarningBanner(context);
    EnterPhase(context, EFlashPhase::Writing);
    std::uint32_t banksSent = 0;
    if (auto failure = MtkWritePhase(context, drive, block, banksSent)) return failure;
    MakeMtkCommit(block, MtkCommitFunction, banksSent, context.Firmware.CurrentFirmware.HeaderCheckSum);
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max * 2 / 3);
    if (auto failure = SendMtkCommit(context, drive, block)) return failure;
    IORegisterSetting registers(drive);
    EnterPhase(context, EFlashPhase::Waiting);
    // This wait also catches a drive that dropped off during the commit, since SendMtkCommit
    // reports just an outright refusal.
    if (auto failure = WaitReady(context, drive)) return failure;
    PumpWindowMessages(context);
    bar.SetPosition(bar.Max);
    return std::nullopt;
}

}  // namespace yfs
