// SPDX-License-Identifier: MIT
// Files and folders on Windows, named through the wide-character calls: a reparse point (a
// symbolic link or junction) at the path is refused, the file is opened in binary mode and not
// inherited, and its type is checked on the opened descriptor.

#include "platform/file_service.h"
#include "platform/file_names.h"
#include "platform/wide_text.h"

#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace yfs::platform {

namespace {

bool IsReparsePoint(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

const char* PathSeparators()
{
    return "/\\";
}

bool IsAbsolutePath(std::string_view path)
{
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    return drive || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string UserStateFolder()
{
    const char* local = std::getenv("LOCALAPPDATA");
    if (local == nullptr || !IsAbsolutePath(local)) return {};
    return local;
}

bool MakeFolder(const std::string& folder, std::string& error)
{
    // A drive ("C:") is there or not; it is never made.
    if (folder.size() == 2 && folder[1] == ':') return true;
    if (::_wmkdir(WideFromUtf8(folder).c_str()) == 0 || errno == EEXIST) return true;
    error = std::strerror(errno);
    return false;
}

int OpenRegularFileToAppend(const std::string& path, std::string& error)
{
    if (IsReparsePoint(path)) {
        error = "it is a symbolic link";
        return -1;
    }
    const int fd = OpenFileDescriptor(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                                      _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct _stat st {};
    if (::_fstat(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        ::_close(fd);
        error = "it is not a regular file";
        return -1;
    }
    return fd;
}

std::FILE* CreateFileToWrite(const std::string& path, std::string& error)
{
    if (IsReparsePoint(path)) {
        error = "it is a symbolic link";
        return nullptr;
    }
    std::FILE* file = OpenFile(path, "wbN");
    if (file == nullptr) error = std::strerror(errno);
    return file;
}

int OpenToRead(const std::string& path)
{
    // Text mode would turn CR LF into LF and end the file at a 1Ah byte.
    return OpenFileDescriptor(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

EPathKind KindAtPath(const std::string& path)
{
    if (IsReparsePoint(path)) return EPathKind::Link;
    struct _stat st {};
    if (::_wstat(WideFromUtf8(path).c_str(), &st) != 0) return EPathKind::Nothing;
    if ((st.st_mode & _S_IFMT) == _S_IFREG) return EPathKind::Regular;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return EPathKind::Directory;
    return EPathKind::Device;
}

void MakeBinary(int descriptor)
{
    ::_setmode(descriptor, _O_BINARY);
}

int SetFileMode(int, unsigned)
{
    return 0;  // no owner, group and others to give rights to
}

int FlushToDisk(int descriptor)
{
    return ::_commit(descriptor);
}

std::string UtcTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_s(&utc, &now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace yfs::platform
