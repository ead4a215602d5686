// SPDX-License-Identifier: MIT
#pragma once
// Simulated drives behind the platform's pass-through call: the built-in adapter's code runs
// unchanged against them.

#include <map>
#include <memory>

#include "platform/scsi_pass_through.h"
#include "sim/sim_drive.h"

namespace yfs::sim {

class TSimPassThrough final : public platform::IScsiPassThrough {
public:
    // Puts a drive at a letter index (2 = C ...); the object keeps it.
    TSimDrive& AddDrive(int letter);
    // The drive at a letter; none when there is none.
    TSimDrive* Drive(int letter)
    {
        const auto drive = drives_.find(letter);
        return drive == drives_.end() ? nullptr : drive->second.get();
    }
    // Any other kind of drive at a letter (a hard disk, say).
    void AddOtherDrive(int letter) { others_[letter] = true; }

    std::uint32_t GetDriveType(int letter) override;
    platform::HANDLE OpenDrive(int letter, std::uint32_t access) override;
    bool CloseHandle(platform::HANDLE handle) override;
    bool DeviceIoControl(platform::HANDLE handle, platform::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override;
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int letter) override;

    int OpenCount = 0;
    int CloseCount = 0;
    int OpenHandles() const { return static_cast<int>(handles_.size()); }
    // The requests as the adapter built them, for checking their fields.
    std::vector<platform::SCSI_PASS_THROUGH_DIRECT> Requests;
    // Opens of a letter that fail before one succeeds.
    std::map<int, int> FailingOpens;

private:
    std::map<int, std::unique_ptr<TSimDrive>> drives_;
    std::map<int, bool> others_;
    std::map<platform::HANDLE, int> handles_;
    platform::HANDLE next_ = 100;
    std::uint32_t lastError_ = 0;
};

}  // namespace yfs::sim
