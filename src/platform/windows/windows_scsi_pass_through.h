// SPDX-License-Identifier: MIT
#pragma once
// SCSI pass-through on Windows: drive letters as the system has them, each opened as \\.\X:, and
// commands through IOCTL_SCSI_PASS_THROUGH_DIRECT on that handle. The request buffer the callers
// fill has the system's own layout (platform/windows/layout_checks.cpp holds it to that), so it
// goes to the driver as it is.

#include "platform/scsi_pass_through.h"

namespace yfs::platform {

class TWindowsScsiPassThrough final : public IScsiPassThrough {
public:
    std::uint32_t GetDriveType(int letter) override;
    HANDLE OpenDrive(int letter, std::uint32_t access) override;
    bool CloseHandle(HANDLE handle) override;
    bool DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override;
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int letter) override;
    std::string AccessProblem() override { return accessProblem_; }

private:
    std::uint32_t lastError_ = 0;
    std::string accessProblem_;  // the first drive refused for lack of rights, explained
};

// What the user is told when a drive cannot be opened for lack of rights.
std::string NoRightsText(int letter);

// "\\.\E:" for letter 4.
std::string DriveDevicePath(int letter);
// "E:\" for letter 4: the root the drive type is asked of.
std::string DriveRootPath(int letter);

}  // namespace yfs::platform
