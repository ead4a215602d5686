// SPDX-License-Identifier: MIT
#include "platform/linux/linux_scsi_pass_through.h"

#include "platform/sense_data.h"

#include <dirent.h>
#include <grp.h>
#include <pthread.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cerrno>
#include <cstring>

namespace yfs::platform {

namespace {

constexpr int FirstLetter = 2;  // C
constexpr unsigned SrMajor = 11;  // the SCSI CD-ROM block driver

std::uint32_t ErrorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY:
    case EAGAIN: return ERROR_BUSY;
    case ETIMEDOUT: return ERROR_SEM_TIMEOUT;
    default: return ERROR_IO_DEVICE;
    }
}

}  // namespace

std::string NoPermissionText(const std::string& node, const std::string& group)
{
    return "No permission to use the drive: " + node + " (group " + group +
           ") cannot be opened for reading and writing. Add the user to the group " + group +
           " and log in again, or run as root.";
}

std::string TLinuxScsiPassThrough::GroupOf(const std::string& node)
{
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) return "unknown";
    std::vector<char> buffer(4096);
    group entry {};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(info.st_gid);
}

std::string TLinuxScsiPassThrough::BlockNode(int letter)
{
    if (letter < FirstLetter || letter > 25) return {};
    return "/dev/sr" + std::to_string(letter - FirstLetter);
}

std::string TLinuxScsiPassThrough::CommandNode(int letter)
{
    const std::string block = BlockNode(letter);
    if (block.empty()) return {};
    const std::string sysfs = "/sys/block/" + block.substr(5) + "/device/scsi_generic";
    if (DIR* dir = ::opendir(sysfs.c_str())) {
        std::string node;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, "sg", 2) == 0) {
                node = std::string("/dev/") + entry->d_name;
                break;
            }
        }
        ::closedir(dir);
        struct stat info {};
        if (!node.empty() && ::stat(node.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) return node;
    }
    return block;
}

std::string TLinuxScsiPassThrough::DeviceName(int letter)
{
    const std::string block = BlockNode(letter);
    const std::string command = CommandNode(letter);
    return command == block ? block : block + " (" + command + ")";
}

std::uint32_t TLinuxScsiPassThrough::GetDriveType(int letter)
{
    const std::string block = BlockNode(letter);
    struct stat info {};
    if (block.empty() || ::stat(block.c_str(), &info) != 0) return DRIVE_NO_ROOT_DIR;
    return S_ISBLK(info.st_mode) && major(info.st_rdev) == SrMajor ? DRIVE_CDROM : DRIVE_UNKNOWN;
}

TLinuxScsiPassThrough::~TLinuxScsiPassThrough()
{
    // Only what no handle holds any more: a handle still held is its holder's to close.
    for (const SSlot& slot : slots_)
        for (const int fd : slot.Fd)
            if (fd >= 0 && HoldersOf(fd) == nullptr) ::close(fd);
}

TLinuxScsiPassThrough::SSlot* TLinuxScsiPassThrough::SlotOf(int fd)
{
    for (SSlot& slot : slots_)
        if (slot.Fd[0] == fd || slot.Fd[1] == fd) return &slot;
    return nullptr;
}

int* TLinuxScsiPassThrough::HoldersOf(int fd)
{
    for (auto& [held, count] : holders_)
        if (held == fd) return &count;
    return nullptr;
}

void TLinuxScsiPassThrough::Forget(SSlot& slot)
{
    const SSlot old = slot;
    slot = SSlot{};
    for (const int fd : old.Fd)
        if (fd >= 0 && HoldersOf(fd) == nullptr) CloseFd(fd);
}

HANDLE TLinuxScsiPassThrough::OpenDrive(int letter, std::uint32_t access)
{
    if (letter < 0 || letter >= static_cast<int>(slots_.size())) {
        lastError_ = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    SSlot& slot = slots_[static_cast<std::size_t>(letter)];
    const bool write = (access & GENERIC_WRITE) != 0;
    int& cached = slot.Fd[write ? 1 : 0];
    if (cached < 0) {
        if (slot.Node.empty()) slot.Node = FindCommandNode(letter);
        if (slot.Node.empty()) {
            lastError_ = ERROR_FILE_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        // Never blocks on an empty drive or a busy tray.
        const int fd = OpenNode(slot.Node, (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            lastError_ = ErrorFromErrno(error);
            if ((error == EACCES || error == EPERM) && accessProblem_.empty())
                accessProblem_ = NoPermissionText(slot.Node, NodeGroup(slot.Node));
            // A node that has gone is looked up again next time: the drive may have moved.
            if (error == ENOENT || error == ENXIO || error == ENODEV) Forget(slot);
            return INVALID_HANDLE_VALUE;
        }
        cached = fd;
    }
    if (int* held = HoldersOf(cached))
        ++*held;
    else
        holders_.emplace_back(cached, 1);
    return cached;
}

bool TLinuxScsiPassThrough::CloseHandle(HANDLE handle)
{
    if (handle < 0 || handle > INT32_MAX) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    const int fd = static_cast<int>(handle);
    const auto held = std::find_if(holders_.begin(), holders_.end(), [fd](const auto& h) { return h.first == fd; });
    if (held != holders_.end()) {
        if (--held->second > 0) return true;
        *held = holders_.back();
        holders_.pop_back();
        if (SlotOf(fd) != nullptr) return true;  // kept open for the next command
    }
    return CloseFd(fd) == 0;
}

bool TLinuxScsiPassThrough::DeviceIoControl(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request)
{
    const bool carriesData = request.Sptd.DataTransferLength > 0;
    const bool ok = Submit(handle, request);
    if (ok && !carriesData) return true;  // the descriptor stays as it is
    SSlot* slot = handle >= 0 && handle <= INT32_MAX ? SlotOf(static_cast<int>(handle)) : nullptr;
    if (slot == nullptr) return ok;
    if (!ok) {
        Forget(*slot);  // whatever failed, the next open starts again from the node lookup
    } else if (carriesData) {
        // The SCSI generic driver moves data through a buffer kept with the descriptor and hands
        // back all of it, also the part the drive did not fill: on a used descriptor that part
        // holds an earlier command's bytes. Only a descriptor that has carried no data is kept.
        const int fd = static_cast<int>(handle);
        for (int& kept : slot->Fd)
            if (kept == fd) kept = -1;
        if (HoldersOf(fd) == nullptr) CloseFd(fd);
    }
    return ok;
}

bool TLinuxScsiPassThrough::Submit(HANDLE handle, SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request)
{
    SCSI_PASS_THROUGH_DIRECT& sptd = request.Sptd;
    if (handle < 0 || handle > INT32_MAX) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    const std::uint32_t senseRoom =
        sptd.SenseInfoOffset <= sizeof request ? static_cast<std::uint32_t>(sizeof request - sptd.SenseInfoOffset) : 0;
    std::uint8_t* sense = reinterpret_cast<std::uint8_t*>(&request) + (senseRoom > 0 ? sptd.SenseInfoOffset : 0);

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sptd.CdbLength <= sizeof sptd.Cdb ? sptd.CdbLength : sizeof sptd.Cdb;
    io.cmdp = sptd.Cdb;
    io.mx_sb_len = static_cast<unsigned char>(std::min<std::uint32_t>({sptd.SenseInfoLength, senseRoom, 255u}));
    io.sbp = sense;
    io.dxfer_len = sptd.DataTransferLength;
    io.dxferp = sptd.DataBuffer;
    if (sptd.DataTransferLength == 0)
        io.dxfer_direction = SG_DXFER_NONE;
    else if (sptd.DataIn == SCSI_IOCTL_DATA_OUT)
        io.dxfer_direction = SG_DXFER_TO_DEV;
    else
        io.dxfer_direction = SG_DXFER_FROM_DEV;  // data in, or unspecified: never send bytes unasked
    io.timeout = sptd.TimeOutValue * 1000u;

    // Ctrl-C (and SIGTERM, SIGHUP) is held back while the drive has the command: the SCSI generic
    // driver stops waiting for a command when a caught signal arrives and the call fails, while
    // the command itself goes on in the drive. A flash write must never be left that way. The
    // signal is handled once the drive has answered.
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    for (const int held : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupt, held);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    const int submitted = SubmitSgIo(static_cast<int>(handle), io);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (submitted != 0) {
        lastError_ = error == ENODEV || error == ENXIO || error == EBADF ? ERROR_INVALID_HANDLE : ErrorFromErrno(error);
        return false;
    }
    sptd.ScsiStatus = io.status;
    // The drive went away under the handle: the handle is stale.
    if (io.host_status == 0x01 /* DID_NO_CONNECT */ || io.host_status == 0x04 /* DID_BAD_TARGET */) {
        lastError_ = ERROR_INVALID_HANDLE;
        return false;
    }
    if (io.host_status == 0x03 /* DID_TIME_OUT */ || (io.driver_status & 0x0F) == 0x06 /* DRIVER_TIMEOUT */) {
        lastError_ = ERROR_SEM_TIMEOUT;
        return false;
    }
    // A unit attention "medium may have changed" fails the call as a changed medium does there.
    const SSenseData decoded = DecodeSense({sense, io.sb_len_wr});
    if (io.status == 0x02 && io.sb_len_wr >= 14 && decoded.Key == SenseKeyUnitAttention &&
        decoded.Asc == AscMediumMayHaveChanged) {
        lastError_ = ERROR_MEDIA_CHANGED;
        return false;
    }
    if (io.status == 0 && io.host_status != 0) {
        lastError_ = ERROR_IO_DEVICE;
        return false;
    }
    // As there, the length comes back as what was transferred.
    if (io.resid > 0 && static_cast<std::uint32_t>(io.resid) <= sptd.DataTransferLength)
        sptd.DataTransferLength -= static_cast<std::uint32_t>(io.resid);
    return true;
}

int TLinuxScsiPassThrough::SubmitSgIo(int fd, sg_io_hdr_t& io)
{
    return ::ioctl(fd, SG_IO, &io);
}

std::string TLinuxScsiPassThrough::FindCommandNode(int letter)
{
    return CommandNode(letter);
}

int TLinuxScsiPassThrough::OpenNode(const std::string& node, int flags)
{
    return ::open(node.c_str(), flags);
}

int TLinuxScsiPassThrough::CloseFd(int fd)
{
    return ::close(fd);
}

}  // namespace yfs::platform
