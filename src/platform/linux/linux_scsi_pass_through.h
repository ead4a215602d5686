// SPDX-License-Identifier: MIT
#pragma once
// SCSI pass-through on Linux: drive letter C is /dev/sr0, D is /dev/sr1 and so on. Commands go
// to the drive's SCSI generic node when it has one (the kernel's command filter on /dev/srN
// refuses vendor commands without CAP_SYS_RAWIO), otherwise to /dev/srN, through SG_IO.
//
// The callers open, use and close the drive for every command. Underneath, the node found for a
// letter and the descriptor opened on it are kept, one per letter and access mode: a handle is
// that descriptor, and closing the handle leaves it open for the next command. A call that fails
// (a changed medium, a stale handle, a time-out, any error) forgets both, so the next open looks
// the node up again and opens it afresh; a command that moved data in or out retires the
// descriptor (see DeviceIoControl), so the next open opens the known node afresh. The handle the
// caller holds stays valid until closed.

#include <scsi/sg.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/scsi_pass_through.h"

namespace yfs::platform {

// What the user is told when the drive's node cannot be opened for reading and writing.
std::string NoPermissionText(const std::string& node, const std::string& group);

class TLinuxScsiPassThrough : public IScsiPassThrough {
public:
    TLinuxScsiPassThrough() = default;
    TLinuxScsiPassThrough(const TLinuxScsiPassThrough&) = delete;
    TLinuxScsiPassThrough& operator=(const TLinuxScsiPassThrough&) = delete;
    ~TLinuxScsiPassThrough() override;

    std::uint32_t GetDriveType(int letter) override;
    HANDLE OpenDrive(int letter, std::uint32_t access) override;
    bool CloseHandle(HANDLE handle) override;
    bool DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override;
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int letter) override;
    std::string AccessProblem() override { return accessProblem_; }

    // The node commands go to: /dev/sgM when the drive has one, else /dev/srN; empty for no drive.
    static std::string CommandNode(int letter);
    // The name of the group the node belongs to (its number when the group has no name).
    static std::string GroupOf(const std::string& node);
    static std::string BlockNode(int letter);

protected:
    // The group of the node, for the user who may not open it (GroupOf; tests stand in here).
    virtual std::string NodeGroup(const std::string& node) { return GroupOf(node); }
    // The SG_IO call itself: 0, or -1 with errno set. Tests stand in for the kernel here.
    virtual int SubmitSgIo(int fd, sg_io_hdr_t& io);
    // Finding the node (CommandNode: empty for no drive), opening it (the descriptor, or -1 with
    // errno set) and closing a descriptor (0, or -1 with errno set). Tests stand in here too.
    virtual std::string FindCommandNode(int letter);
    virtual int OpenNode(const std::string& node, int flags);
    virtual int CloseFd(int fd);

private:
    // What is kept for one letter: its node once found, and a descriptor open on it for reading
    // (Fd[0]) and for reading and writing (Fd[1]); neither ever serves the other's access.
    struct SSlot {
        std::string Node;
        std::array<int, 2> Fd{-1, -1};
    };
    // Forgets the letter's node and descriptors; each is closed once no handle holds it.
    void Forget(SSlot& slot);
    SSlot* SlotOf(int fd);
    int* HoldersOf(int fd);
    // The request through SG_IO and the answer read back; false with lastError_ set.
    bool Submit(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request);

    std::array<SSlot, 26> slots_{};
    // Descriptors with handles open on them, and how many; a flat list, as it holds one or two.
    std::vector<std::pair<int, int>> holders_;
    std::uint32_t lastError_ = 0;
    std::string accessProblem_;  // the first node refused for lack of permission, explained
};

}  // namespace yfs::platform
