// SPDX-License-Identifier: MIT
#include "platform/windows/windows_scsi_pass_through.h"

#include <windows.h>
#include <ntddscsi.h>

// Our names the system's header defines as macros.
#undef GetDriveType
#undef DeviceIoControl
#undef INVALID_HANDLE_VALUE

namespace yfs::platform {

namespace {

// Turns drive numbers 0 to 25 into the letters A to Z, opens the matching device and sends SCSI
// requests to its driver. A handle from OpenDrive serves DeviceIoControl until CloseHandle ends
// it. When one of these three fails, it stores the error code in lastError_; success leaves the
// old code there, so it has meaning just after a failure.
bool IsLetter(int letter)
{
    return letter >= 0 && letter < 26;
}

}  // namespace

std::string DriveDevicePath(int letter)
{
    return std::string("\\\\.\\") + static_cast<char>('A' + letter) + ":";
}

std::string NoRightsText(int letter)
{
    return "No permission to use the drive " + DriveRootPath(letter).substr(0, 2) +
           ": it cannot be opened for reading and writing. Run the updater as administrator.";
}

std::string DriveRootPath(int letter)
{
    return std::string(1, static_cast<char>('A' + letter)) + ":\\";
}

std::uint32_t TWindowsScsiPassThrough::GetDriveType(int letter)
{
    if (!IsLetter(letter)) return DRIVE_NO_ROOT_DIR;
    return ::GetDriveTypeA(DriveRootPath(letter).c_str());
}

HANDLE TWindowsScsiPassThrough::OpenDrive(int letter, std::uint32_t access)
{
    if (!IsLetter(letter)) {
        // No system call has run for a number outside the alphabet, so the error code is set here.
        lastError_ = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    // Shared for reading and writing: the system's own services keep the drive open as well.
    const ::HANDLE handle = ::CreateFileA(DriveDevicePath(letter).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == reinterpret_cast<::HANDLE>(INVALID_HANDLE_VALUE)) {
        lastError_ = ::GetLastError();
        // The first refusal is kept: if letter 3 and then 4 are denied, the text still names D:.
        if (lastError_ == ERROR_ACCESS_DENIED && accessProblem_.empty()) accessProblem_ = NoRightsText(letter);
        return INVALID_HANDLE_VALUE;
    }
    return reinterpret_cast<HANDLE>(handle);
}

bool TWindowsScsiPassThrough::CloseHandle(HANDLE handle)
{
    if (::CloseHandle(reinterpret_cast<::HANDLE>(handle)) != FALSE) return true;
    lastError_ = ::GetLastError();
    return false;
}

bool TWindowsScsiPassThrough::DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request)
{
    DWORD returned = 0;
    // One buffer is both input and output, so status and sense bytes come back in request. Success
    // means the request was carried out; the device may still have reported an error in
    // ScsiStatus.
    if (::DeviceIoControl(reinterpret_cast<::HANDLE>(handle), IOCTL_SCSI_PASS_THROUGH_DIRECT, &request,
                          sizeof request, &request, sizeof request, &returned, nullptr) != FALSE)
        return true;
    lastError_ = ::GetLastError();
    return false;
}

std::string TWindowsScsiPassThrough::DeviceName(int letter)
{
    // For letter 4, "E:\" is cut to "E:".
    return IsLetter(letter) ? DriveRootPath(letter).substr(0, 2) : std::string();
}

}  // namespace yfs::platform
