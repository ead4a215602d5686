// SPDX-License-Identifier: MIT
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace yfs::platform {

TDynamicLibrary::~TDynamicLibrary()
{
    Unload();
}

TDynamicLibrary::TDynamicLibrary(TDynamicLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

TDynamicLibrary& TDynamicLibrary::operator=(TDynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool TDynamicLibrary::Load(const std::string& path)
{
    Unload();
    // A path with a slash is loaded from there alone; the search path is never consulted.
    const std::string exact = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = ::dlopen(exact.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

namespace {

// Why a folder or file that only its owner may change is not one here; empty when it is.
std::string UntrustedBecause(const struct stat& st, const char* what)
{
    const uid_t self = ::geteuid();
    if (st.st_uid != self && st.st_uid != 0)
        return std::string("the ") + what + " belongs to user " + std::to_string(st.st_uid) +
               ", neither to this user (" + std::to_string(self) + ") nor to root";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("the ") + what + "'s mode " + mode + " lets the group or others write to it";
    }
    return {};
}

}  // namespace

TDynamicLibrary::ELoad TDynamicLibrary::LoadTrusted(const std::string& directory, const std::string& name,
                                                    std::string& reason)
{
    Unload();
    reason.clear();
    const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (errno == ENOENT) return ELoad::Absent;
        reason = "its folder cannot be opened (" + std::string(std::strerror(errno)) + ")";
        return ELoad::Refused;
    }
    // Never follows a link in the folder, never blocks on a FIFO planted under the name.
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int openError = errno;
    struct stat folder {};
    const bool folderKnown = ::fstat(dir, &folder) == 0;
    ::close(dir);
    if (fd < 0) {
        if (openError == ENOENT) return ELoad::Absent;
        reason = openError == ELOOP ? std::string("it is a symbolic link")
                                    : "it cannot be opened (" + std::string(std::strerror(openError)) + ")";
        return ELoad::Refused;
    }
    struct stat file {};
    if (!folderKnown || ::fstat(fd, &file) != 0)
        reason = "it cannot be examined";
    else if (!S_ISREG(file.st_mode))
        reason = "it is not a regular file";
    else if (reason = UntrustedBecause(folder, "folder"); reason.empty())
        reason = UntrustedBecause(file, "file");
    if (!reason.empty()) {
        ::close(fd);
        return ELoad::Refused;
    }
    // The descriptor checked above is the file loaded: its name in /proc cannot be redirected.
    // The loader takes a name it has loaded before for that library again, and descriptor
    // numbers are reused, so every load spells the name differently ("/proc/self/./fd/N" ...).
    static std::atomic<unsigned> loads{0};
    std::string checked = "/proc/self/";
    for (unsigned i = loads++; i > 0; --i) checked += "./";
    checked += "fd/" + std::to_string(fd);
    handle_ = ::dlopen(checked.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (handle_ != nullptr) return ELoad::Loaded;
    const char* error = ::dlerror();
    reason = std::string("it cannot be loaded (") + (error != nullptr ? error : "unknown error") + ")";
    return ELoad::Failed;
}

void* TDynamicLibrary::Symbol(const char* name) const
{
    return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void TDynamicLibrary::Unload()
{
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

std::string ExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

std::string ExecutableDirectory()
{
    // Without /proc the executable's folder cannot be known. The working directory is no
    // substitute: anything could be planted there, so the answer is empty and no provider is
    // loaded.
    const std::string path = ExecutablePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ModuleDirectoryOf(const void* address)
{
    // A library loaded through a descriptor (/proc/self/fd/N, which names nothing once closed)
    // leaves no useful name with the loader: the kernel's map of this process names the file.
    std::string path;
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::string line; path.empty() && std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, file;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, file);
        const auto dash = range.find('-');
        if (dash == std::string::npos || file.empty() || file[0] != '/') continue;
        const auto begin = std::stoull(range.substr(0, dash), nullptr, 16);
        const auto end = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (at >= begin && at < end) path = file;
    }
    if (path.empty()) {
        Dl_info info{};
        if (::dladdr(address, &info) != 0 && info.dli_fname != nullptr) path = info.dli_fname;
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string ExecutableTitle()
{
    std::string name = ExecutablePath();
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

}  // namespace yfs::platform
