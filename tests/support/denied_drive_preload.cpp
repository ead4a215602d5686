// SPDX-License-Identifier: MIT
// Preloaded (LD_PRELOAD) into a program a road test runs: the machine seems to have one CD-ROM
// drive, /dev/sr0 with its SCSI generic node /dev/sg0, both belonging to the group whose number
// YFS_TEST_DRIVE_GID gives, and neither may be opened by this user (EACCES), whoever the user is.
// The drive's sysfs folder is YFS_TEST_DRIVE_SG_DIR, a folder the test made holding an entry sg0.
// Everything else goes to the real calls.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* BlockNode = "/dev/sr0";
constexpr const char* CommandNode = "/dev/sg0";
constexpr const char* SysfsFolder = "/sys/block/sr0/device/scsi_generic";

bool Is(const char* path, const char* fake)
{
    return path != nullptr && std::strcmp(path, fake) == 0;
}

template <class F>
F Real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The node as the kernel would describe it: a device of the sr (11) or sg (21) driver.
void Describe(const char* path, struct stat* info)
{
    std::memset(info, 0, sizeof *info);
    const bool block = Is(path, BlockNode);
    info->st_mode = (block ? S_IFBLK : S_IFCHR) | 0660;
    info->st_rdev = makedev(block ? 11 : 21, 0);
    const char* gid = std::getenv("YFS_TEST_DRIVE_GID");
    info->st_gid = gid != nullptr ? static_cast<gid_t>(std::strtoul(gid, nullptr, 10)) : 0;
    info->st_nlink = 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int stat(const char* path, struct stat* info)
{
    if (Is(path, BlockNode) || Is(path, CommandNode)) {
        Describe(path, info);
        return 0;
    }
    static const auto real = Real<int (*)(const char*, struct stat*)>("stat");
    return real(path, info);
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    if (Is(path, BlockNode) || Is(path, CommandNode)) {
        errno = EACCES;
        return -1;
    }
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    static const auto real = Real<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

__attribute__((visibility("default"))) DIR* opendir(const char* path)
{
    static const auto real = Real<DIR* (*)(const char*)>("opendir");
    const char* folder = std::getenv("YFS_TEST_DRIVE_SG_DIR");
    if (Is(path, SysfsFolder) && folder != nullptr) return real(folder);
    return real(path);
}

}  // extern "C"
