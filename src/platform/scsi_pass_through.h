// SPDX-License-Identifier: MIT
#pragma once
// The platform's SCSI pass-through, shaped like the Win32 calls the built-in adapter makes: the
// drive type of a drive letter, opening the drive, the IOCTL_SCSI_PASS_THROUGH_DIRECT control
// call with its request buffer, closing, and the thread's last error. On Linux the letters C..Z
// are the CD-ROM drives /dev/sr0, /dev/sr1, ... and the control call is SG_IO.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scoped_override.h"

namespace yfs::platform {

using HANDLE = std::intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

inline constexpr std::uint32_t DRIVE_UNKNOWN = 0;
inline constexpr std::uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr std::uint32_t DRIVE_CDROM = 5;

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t GENERIC_WRITE = 0x40000000u;

inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t ERROR_NOT_READY = 21;
inline constexpr std::uint32_t ERROR_SEM_TIMEOUT = 121;
inline constexpr std::uint32_t ERROR_BUSY = 170;
inline constexpr std::uint32_t ERROR_MEDIA_CHANGED = 1110;
inline constexpr std::uint32_t ERROR_IO_DEVICE = 1117;

inline constexpr std::uint8_t SCSI_IOCTL_DATA_OUT = 0;
inline constexpr std::uint8_t SCSI_IOCTL_DATA_IN = 1;
inline constexpr std::uint8_t SCSI_IOCTL_DATA_UNSPECIFIED = 2;

inline constexpr std::uint32_t IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;

struct SCSI_PASS_THROUGH_DIRECT {
    std::uint16_t Length;
    std::uint8_t ScsiStatus;
    std::uint8_t PathId;
    std::uint8_t TargetId;
    std::uint8_t Lun;
    std::uint8_t CdbLength;
    std::uint8_t SenseInfoLength;
    std::uint8_t DataIn;
    std::uint32_t DataTransferLength;
    std::uint32_t TimeOutValue;  // seconds
    void* DataBuffer;
    std::uint32_t SenseInfoOffset;
    std::uint8_t Cdb[16];
};

// The request buffer: the structure, a filler word, then room for 32 sense bytes.
struct SCSI_PASS_THROUGH_DIRECT_WITH_SENSE {
    SCSI_PASS_THROUGH_DIRECT Sptd;
    std::uint32_t Filler;
    std::uint8_t SenseBuf[32];
};

inline constexpr std::uint32_t SenseBufOffset = offsetof(SCSI_PASS_THROUGH_DIRECT_WITH_SENSE, SenseBuf);

class IScsiPassThrough {
public:
    virtual ~IScsiPassThrough() = default;
    // Drive letters by index: 0 = A, 2 = C ... 25 = Z.
    virtual std::uint32_t GetDriveType(int letter) = 0;
    virtual HANDLE OpenDrive(int letter, std::uint32_t access) = 0;
    virtual bool CloseHandle(HANDLE handle) = 0;
    // IOCTL_SCSI_PASS_THROUGH_DIRECT with the request as input and output.
    virtual bool DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) = 0;
    virtual std::uint32_t GetLastError() = 0;
    // What the letter stands for on this platform, for listings ("/dev/sr0 (/dev/sg1)").
    virtual std::string DeviceName(int letter) = 0;
    // Why a drive could not be used for lack of permission: the node that refused, its group and
    // what to do; empty when no open was refused so.
    virtual std::string AccessProblem() { return {}; }
};

// The pass-through in use: the machine's own unless a test installed another.
IScsiPassThrough& ScsiPassThrough();

using TScopedScsiPassThrough = TScopedOverride<IScsiPassThrough>;

}  // namespace yfs::platform
