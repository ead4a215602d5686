// SPDX-License-Identifier: MIT
// The single-instance lock on Linux: flock on a lock file in a directory only this user can
// enter. Every step refuses what another local user could have planted: a directory of theirs or
// one they can write to, a symbolic link in place of the directory or of the lock file.

#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace yfs::platform {

namespace {

std::string Octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

const char* const Remedy = " Remove it, or set XDG_RUNTIME_DIR to a directory only you can enter.";

// Opens the directory `path` without following a symbolic link and checks that it is private to
// `owner`; creates it with mode 0700 first when `create` is set. A descriptor, or -1 with `error`.
int OpenCheckedDirectory(const std::string& path, uid_t owner, bool create, std::string& error)
{
    const std::string refusing = "refusing " + path + " as the runtime directory: ";
    bool created = false;
    if (create) {
        if (::mkdir(path.c_str(), 0700) == 0)
            created = true;
        else if (errno != EEXIST) {
            error = refusing + "it cannot be created (" + std::strerror(errno) + ").";
            return -1;
        }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            error = refusing + "it is a symbolic link or not a directory." + Remedy;
        else
            error = refusing + "it cannot be opened (" + std::strerror(errno) + ").";
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = refusing + "it is not a directory." + Remedy;
        ::close(fd);
        return -1;
    }
    // A directory made just now may have lost owner bits to the umask; never more than 0700.
    if (created && st.st_uid == owner && (st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) == 0)
        st.st_mode = (st.st_mode & ~07777) | 0700;
    if (st.st_uid != owner) {
        error = refusing + "it belongs to user " + std::to_string(st.st_uid) + ", not to this user (" +
                std::to_string(owner) + ")." + Remedy;
        ::close(fd);
        return -1;
    }
    if ((st.st_mode & 077) != 0) {
        error = refusing + "its mode " + Octal(st.st_mode) + " lets the group or others in; it must be 0700." + Remedy;
        ::close(fd);
        return -1;
    }
    return fd;
}

SPrivateDirectory Checked(const std::string& path, uid_t owner, bool create)
{
    SPrivateDirectory result;
    const int fd = OpenCheckedDirectory(path, owner, create, result.Error);
    if (fd < 0) return result;
    ::close(fd);
    result.Path = path;
    return result;
}

}  // namespace

SPrivateDirectory OpenPrivateDirectory(const std::string& path, uid_t owner)
{
    return Checked(path, owner, true);
}

SPrivateDirectory PrivateRuntimeDirectory()
{
    const uid_t owner = ::geteuid();
    // A runtime directory handed down by the environment (sudo -E keeps the invoking user's) is
    // used only when it is this user's own and private; it is never created.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0')
        if (SPrivateDirectory runtime = Checked(dir, owner, false)) return runtime;
    return Checked("/tmp/yfs-updater-" + std::to_string(owner), owner, true);
}

std::string TitleFileName(const std::string& title)
{
    std::string name = title;
    for (char& c : name)
        if (c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

bool TSingleInstanceLock::Acquire(const std::string& title)
{
    return AcquireNamed(TitleFileName(title) + ".lock", title);
}

bool TSingleInstanceLock::AcquireDrives(const std::string& program)
{
    if (AcquireNamed(DriveLockName, program)) return true;
    return Refused() ? false : Refuse(program, DrivesInUseText);
}

bool TSingleInstanceLock::AcquireNamed(const std::string& name, const std::string& who)
{
    Release();
    const SPrivateDirectory runtime = PrivateRuntimeDirectory();
    if (!runtime) return Refuse(who, runtime.Error);
    return AcquireNamedIn(runtime.Path, ::geteuid(), name, who);
}

bool TSingleInstanceLock::AcquireIn(const std::string& directory, uid_t owner, const std::string& title)
{
    return AcquireNamedIn(directory, owner, TitleFileName(title) + ".lock", title);
}

bool TSingleInstanceLock::AcquireNamedIn(const std::string& directory, uid_t owner, const std::string& name,
                                         const std::string& title)
{
    Release();
    std::string error;
    const int dir = OpenCheckedDirectory(directory, owner, true, error);
    if (dir < 0) return Refuse(title, error);
    const std::string path = directory + "/" + name;
    // Never follows a link, never blocks on a planted FIFO.
    fd_ = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const int openError = errno;
    ::close(dir);
    if (fd_ < 0)
        return Refuse(title, "refusing the lock file " + path + ": " +
                      (openError == ELOOP ? std::string("it is a symbolic link.") : std::strerror(openError)));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner || (st.st_mode & 077) != 0) {
        Release();
        return Refuse(title, "refusing the lock file " + path + ": it is not a regular file private to this user.");
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    Release();
    return false;
}

void TSingleInstanceLock::Release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    refusal_.clear();
}

}  // namespace yfs::platform
