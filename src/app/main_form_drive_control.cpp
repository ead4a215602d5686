// SPDX-License-Identifier: MIT
// The main window's drive-control members: tray, medium, the wait for readiness and the CVT
// block write.

#include "app/main_form.h"
#include "drive/drive_control.h"
#include "drive/drive_wait.h"

namespace yfs {

// Forwards the window's tray, medium and CVT block calls to the free drive functions, handing back
// their results unchanged. Only the wait for readiness needs the window itself.
bool TMainForm::CloseTray(EDriveIndex drive)
{
    return SendCloseTray(drive);
}

bool TMainForm::OpenTray(EDriveIndex drive)
{
    return SendOpenTray(drive);
}

bool TMainForm::IsTrayOpen(EDriveIndex drive)
{
    // The qualification matters: unqualified, the name would find this member and recurse without
    // end.
    return yfs::IsTrayOpen(drive);
}

bool TMainForm::IsMediaPresent(EDriveIndex drive)
{
    return yfs::IsMediaPresent(drive);
}

// The wait's result is dropped, so callers cannot tell from here how it ended.
void TMainForm::WaitDriveReady(EDriveIndex drive)
{
    (void)yfs::WaitDriveReady(drive, DriveWaitContext());
}

SDriveWaitContext TMainForm::DriveWaitContext()
{
    // The callbacks hold this window's pointer, so the context must not outlive it.
    return {&StatusBar1, [this] { Application.ProcessPaintMessages(); }, [this](const std::string& text) { AddLogLine(text); }};
}

bool TMainForm::WriteCvtBlock(EDriveIndex drive, const BYTE* block, std::uint16_t word1, std::uint16_t word2,
                              std::uint32_t n, std::uint32_t c)
{
    return SendCvtBlock(drive, block, word1, word2, n, c);
}

}  // namespace yfs
