#pragma once
// Loading a shared library and looking up its entry points (LoadLibrary / GetProcAddress).

#include <string>

namespace yfs::platform {

class TDynamicLibrary {
public:
    TDynamicLibrary() = default;
    ~TDynamicLibrary();
    TDynamicLibrary(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary& operator=(TDynamicLibrary&& other) noexcept;
    TDynamicLibrary(const TDynamicLibrary&) = delete;
    TDynamicLibrary& operator=(const TDynamicLibrary&) = delete;

    // Loads the library at exactly this path; false when it cannot be loaded.
    bool Load(const std::string& path);
    bool IsLoaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    void Unload();

private:
    void* handle_ = nullptr;
};

// The directory of the running executable, without a trailing slash; empty when it cannot be
// found (never the working directory).
std::string ExecutableDirectory();

// The running executable's file name without directory and extension: the application title.
std::string ExecutableTitle();

}  // namespace yfs::platform
