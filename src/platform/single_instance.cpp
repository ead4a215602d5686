#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace yfs::platform {

std::string RuntimeDirectory()
{
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != '\0') return dir;
    const std::string fallback = "/tmp/yfs-updater-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    return fallback;
}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

bool TSingleInstanceLock::Acquire(const std::string& title)
{
    Release();
    // The title comes from the executable's name; keep it to one path component.
    std::string name = title;
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = RuntimeDirectory() + "/" + name + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return true;  // no lock to be had: do not keep the program from running
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    return false;
}

void TSingleInstanceLock::Release()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace yfs::platform
