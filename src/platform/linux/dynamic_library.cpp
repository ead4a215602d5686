#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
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

void* TDynamicLibrary::Symbol(const char* name) const
{
    return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

void TDynamicLibrary::Unload()
{
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
}

namespace {

std::string ExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string ExecutableDirectory()
{
    // Without /proc the executable's folder cannot be known. The working directory is no
    // substitute: anything could be planted there, so the answer is empty and no provider is
    // loaded.
    const std::string path = ExecutablePath();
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
