#pragma once
// SCSI pass-through on Linux: drive letter C is /dev/sr0, D is /dev/sr1 and so on. Commands go
// to the drive's SCSI generic node when it has one (the kernel's command filter on /dev/srN
// refuses vendor commands without CAP_SYS_RAWIO), otherwise to /dev/srN, through SG_IO.

#include <scsi/sg.h>

#include <map>
#include <string>

#include "platform/scsi_pass_through.h"

namespace yfs::platform {

class TLinuxScsiPassThrough : public IScsiPassThrough {
public:
    std::uint32_t GetDriveType(int letter) override;
    HANDLE OpenDrive(int letter, std::uint32_t access) override;
    bool CloseHandle(HANDLE handle) override;
    bool DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override;
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int letter) override;

    // The node commands go to: /dev/sgM when the drive has one, else /dev/srN; empty for no drive.
    static std::string CommandNode(int letter);
    static std::string BlockNode(int letter);

protected:
    // The SG_IO call itself: 0, or -1 with errno set. Tests stand in for the kernel here.
    virtual int SubmitSgIo(int fd, sg_io_hdr_t& io);

private:
    std::uint32_t lastError_ = 0;
    bool permissionExplained_ = false;
};

}  // namespace yfs::platform
