// SPDX-License-Identifier: MIT
#include "main/tool/tool_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/settings_view.h"
#include "platform/file_names.h"
#include "platform/file_service.h"

namespace yfs::tool {

SReadResult ReadWholeFile(const std::string& path)
{
    const int fd = platform::OpenToRead(path);
    if (fd < 0) return {std::nullopt, path + ": " + std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {std::nullopt, path + ": not a regular file"};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string error = n < 0 ? std::strerror(errno) : "file shrank while being read";
            ::close(fd);
            return {std::nullopt, path + ": " + error};
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return {std::move(bytes), {}};
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    // The file system's own identity of each file: device and inode on Linux, the volume and the
    // file index on Windows, whose stat reports no inode.
    std::error_code error;
    return std::filesystem::equivalent(platform::PathFromUtf8(a), platform::PathFromUtf8(b), error) && !error;
}

std::string FirmwareFileRefusal(const std::string& path, const SFirmwareLoad& load)
{
    if (load.Loaded()) return {};
    // The length check's message names the file's length and what a whole one has.
    if (load.RefusedAt == EFirmwareLoadStep::CvtLength) return path + ": " + load.Failure;
    std::string why = load.Detail.empty() ? load.Failure : load.Detail;
    if (load.RefusedAt == EFirmwareLoadStep::Length)
        why = "GetYFSLength gives no image (" + why + "); the updater refuses the file with \"GetYFSLength\"";
    // The reason quotes the file's own bytes: no control byte reaches the terminal.
    return path + ": cannot parse as " + (load.Cvt ? "a CVT image" : "a YFS3 container") + ": " + EscapeSettingText(why);
}

}  // namespace yfs::tool
