// SPDX-License-Identifier: MIT
#include "main/tool/tool_io.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "config/settings_view.h"
#include "platform/file_names.h"

namespace yfs::tool {

SReadResult ReadWholeFile(const std::string& path)
{
    // Any length the memory holds: the commands check what they read for their own limits.
    SReadFileResult read = ReadRegularFile(path, std::numeric_limits<std::uint64_t>::max(), EEmptyFile::Read);
    if (read.Failure != EReadFileFailure::None) return {std::nullopt, path + ": " + read.Reason};
    return {std::move(read.Bytes), {}};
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
