// SPDX-License-Identifier: MIT
// Files and folders on Linux: O_NOFOLLOW at the path, O_NONBLOCK so that a planted FIFO never
// holds the program, and the type checked on the opened descriptor.

#include "platform/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace yfs::platform {

namespace {

// Wraps the system's file calls, reporting failures either as text in `error` or as a result with
// errno left for the caller. The calls that open for writing refuse a link at the path itself and
// word their failures here. Opening to append also checks the type on the descriptor, so the file
// examined is the file written.
std::string OpenFailure(int error)
{
    return error == ELOOP ? std::string("it is a symbolic link") : std::string(std::strerror(error));
}

}  // namespace

const char* PathSeparators()
{
    return "/";
}

std::string UserStateFolder()
{
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME gives no folder, so the state never lands under the working
    // directory.
    if (home == nullptr || !IsAbsolutePath(home)) return {};
    return std::string(home) + "/.local/state";
}

bool IsAbsolutePath(std::string_view path)
{
    return !path.empty() && path[0] == '/';
}

bool MakeFolder(const std::string& folder, std::string& error)
{
    // Only the last folder of the path is made; a missing parent is a failure.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    error = std::strerror(errno);
    return false;
}

int OpenRegularFileToAppend(const std::string& path, std::string& error)
{
    // The mode 0600 counts only when this call creates the file; an existing one keeps its own.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A non-blocking open for writing gives ENXIO on a FIFO without a reader; one with a
        // reader opens and is turned away by the type check below.
        error = errno == ENXIO ? std::string("it is a FIFO") : OpenFailure(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is not a regular file";
        return -1;
    }
    // Writes to a regular file do not wait; the descriptor may block like any other from now on.
    (void)::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    return fd;
}

std::FILE* CreateFileToWrite(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = OpenFailure(errno);
        return nullptr;
    }
    // On success the stream owns the descriptor, and fclose closes it.
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        // The reason is read before close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

int OpenToRead(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

EPathKind KindAtPath(const std::string& path)
{
    struct stat st {};
    // Any failure of lstat counts as nothing there, a folder that may not be searched included.
    if (::lstat(path.c_str(), &st) != 0) return EPathKind::Nothing;
    if (S_ISREG(st.st_mode)) return EPathKind::Regular;
    if (S_ISLNK(st.st_mode)) return EPathKind::Link;
    if (S_ISDIR(st.st_mode)) return EPathKind::Directory;
    if (S_ISFIFO(st.st_mode)) return EPathKind::Fifo;
    if (S_ISSOCK(st.st_mode)) return EPathKind::Socket;
    // Block and character devices are what remains.
    return EPathKind::Device;
}

void MakeBinary(int)
{
}

int SetFileMode(int descriptor, unsigned mode)
{
    // Unlike the mode given to open, this one is not narrowed by the umask.
    return ::fchmod(descriptor, static_cast<mode_t>(mode));
}

int FlushToDisk(int descriptor)
{
    return ::fsync(descriptor);
}

std::string UtcTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    char text[32];
    // The text takes 20 characters and a null, well within the 32.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace yfs::platform
