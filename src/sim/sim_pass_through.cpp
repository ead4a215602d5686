// SPDX-License-Identifier: MIT
#include "sim/sim_pass_through.h"

#include <cstring>

#include "platform/clock.h"

namespace yfs::sim {

using namespace yfs::platform;

// Carries pass-through calls to simulated drives: a handle leads to a letter, and the letter to
// the drive that executes the command. OpenDrive must give out the handle before DeviceIoControl
// can use it, and CloseHandle ends it. Failed calls leave their reason in lastError_, which a
// later success does not clear. Adding a drive at a letter already taken destroys the earlier
// drive, so references to that one must not be used again.
TSimDrive& TSimPassThrough::AddDrive(int letter)
{
    auto& drive = drives_[letter];
    drive = std::make_unique<TSimDrive>();
    return *drive;
}

std::uint32_t TSimPassThrough::GetDriveType(int letter)
{
    if (drives_.contains(letter)) return DRIVE_CDROM;
    return others_.contains(letter) ? DRIVE_UNKNOWN : DRIVE_NO_ROOT_DIR;
}

HANDLE TSimPassThrough::OpenDrive(int letter, std::uint32_t)
{
    const auto drive = drives_.find(letter);
    if (drive == drives_.end() || drive->second->Gone) {
        lastError_ = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    // A count of 2 makes two opens fail as busy and lets the third through. OpenCount counts only
    // opens that succeed.
    if (auto failing = FailingOpens.find(letter); failing != FailingOpens.end() && failing->second > 0) {
        --failing->second;
        lastError_ = ERROR_BUSY;
        return INVALID_HANDLE_VALUE;
    }
    ++OpenCount;
    const HANDLE handle = next_++;
    handles_[handle] = letter;
    return handle;
}

bool TSimPassThrough::CloseHandle(HANDLE handle)
{
    if (handles_.erase(handle) == 0) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    ++CloseCount;
    return true;
}

bool TSimPassThrough::DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request)
{
    // Recorded before the handle is checked, so refused requests are kept too, with the status
    // field still as the caller sent it.
    Requests.push_back(request.Sptd);
    const auto open = handles_.find(handle);
    if (open == handles_.end()) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    // The lookup cannot miss: handles are given out only for letters in drives_, and no entry is
    // ever removed from it.
    TSimDrive& drive = *drives_.at(open->second);
    if (drive.Gone) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    SCSI_PASS_THROUGH_DIRECT& s = request.Sptd;
    // Commands shorter than 12 bytes reach the drive padded with zeros, and longer ones are cut to
    // 12.
    std::uint8_t cdb[12] = {};
    std::memcpy(cdb, s.Cdb, std::min<std::size_t>(s.CdbLength, sizeof cdb));
    // A zero length means no data phase, whatever DataIn says.
    const EDataDirection direction = s.DataTransferLength == 0            ? EDataDirection::None
                                     : s.DataIn == SCSI_IOCTL_DATA_OUT ? EDataDirection::Out
                                                                        : EDataDirection::In;
    const SCommandOutcome outcome =
        drive.Execute(cdb, static_cast<std::uint8_t*>(s.DataBuffer), s.DataTransferLength, direction);
    if (outcome.Vanished) {  // as a drive that left the bus under an open handle
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    // The call blocks while the drive works, and gives up at the request's time-out as SG_IO does.
    const std::uint64_t timeoutMs = std::uint64_t{s.TimeOutValue} * 1000;
    // With a time-out of 5 seconds, 5000 ms of work is still answered and 5001 ms fails. The drive
    // has already executed the command by then, so a time-out does not undo it.
    if (outcome.NeverCompletes || outcome.BusyMs > timeoutMs) {
        Clock().Sleep(static_cast<std::uint32_t>(timeoutMs));
        lastError_ = ERROR_SEM_TIMEOUT;
        return false;
    }
    if (outcome.BusyMs > 0) Clock().Sleep(outcome.BusyMs);
    // 02h is CHECK CONDITION. The call itself still returns true for most refused commands, so the
    // caller has to look at the status and sense.
    s.ScsiStatus = outcome.Good ? 0x00 : 0x02;
    const auto sense = outcome.SenseBytes();
    std::memcpy(request.SenseBuf, sense.data(), std::min<std::size_t>(s.SenseInfoLength, sense.size()));
    // As on the machine: a unit attention for a changed medium fails the call itself.
    if (!outcome.Good && outcome.Sense.Key == 0x06 && outcome.Sense.Asc == 0x28) {
        // Status and sense are already filled in at this point, so the caller can read them
        // although the call fails.
        lastError_ = ERROR_MEDIA_CHANGED;
        return false;
    }
    return true;
}

std::string TSimPassThrough::DeviceName(int letter)
{
    return std::string("sim:") + static_cast<char>('A' + letter) + ":";
}

}  // namespace yfs::sim
