// SPDX-License-Identifier: MIT
#pragma once
// The platform's pass-through call as it blocks while the drive works (SG_IO, DeviceIoControl),
// standing in front of other drives: a command of one opcode hangs until released, or gives up
// after a few seconds of the machine's time as a drive's time-out would.

#include <atomic>
#include <string>
#include <thread>

#include "drive/aspi.h"
#include "platform/clock.h"
#include "platform/scsi_pass_through.h"

namespace yfs::test {

class THangingPassThrough final : public platform::IScsiPassThrough {
public:
    THangingPassThrough(platform::IScsiPassThrough& drives, BYTE opcode) : drives_(drives), opcode_(opcode) {}

    std::uint32_t GetDriveType(int letter) override { return drives_.GetDriveType(letter); }
    platform::HANDLE OpenDrive(int letter, std::uint32_t access) override { return drives_.OpenDrive(letter, access); }
    bool CloseHandle(platform::HANDLE handle) override { return drives_.CloseHandle(handle); }
    std::uint32_t GetLastError() override { return lastError_ != 0 ? lastError_ : drives_.GetLastError(); }
    std::string DeviceName(int letter) override { return drives_.DeviceName(letter); }
    bool DeviceIoControl(platform::HANDLE handle, platform::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override
    {
        lastError_ = 0;
        if (request.Sptd.Cdb[0] != opcode_) return drives_.DeviceIoControl(handle, request);
        CallingThread = std::this_thread::get_id();
        Hanging = true;
        const bool released = Released.Wait(3000);
        Hanging = false;
        if (!released) {
            lastError_ = platform::ERROR_SEM_TIMEOUT;
            return false;
        }
        return drives_.DeviceIoControl(handle, request);
    }

    platform::TEvent Released;
    std::atomic<bool> Hanging = false;
    std::thread::id CallingThread;

private:
    platform::IScsiPassThrough& drives_;
    BYTE opcode_;
    std::uint32_t lastError_ = 0;
};

}  // namespace yfs::test
