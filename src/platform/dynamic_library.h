// SPDX-License-Identifier: MIT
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

    enum class ELoad { Loaded, Absent, Refused, Failed };
    // Loads the library `name` from `directory` only when another local user cannot have put it
    // there: the folder and the file belong to this user or to root, neither can be written by the
    // group or others, and the file is a regular file, not a symbolic link. The file is opened
    // once and the descriptor that was checked is what gets loaded, so it cannot be swapped in
    // between. Absent: there is no such file. Refused: `reason` says why.
    ELoad LoadTrusted(const std::string& directory, const std::string& name, std::string& reason);
    bool IsLoaded() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    void Unload();

private:
    void* handle_ = nullptr;
};

// The running executable's full path as the system names it; empty when it cannot be found.
std::string ExecutablePath();

// The directory of the running executable, without a trailing slash; empty when it cannot be
// found (never the working directory).
std::string ExecutableDirectory();

// The folder of the library (or executable) file that holds `address`, as the system mapped it;
// empty when it cannot be found. A library reads the files that belong beside it from there.
std::string ModuleDirectoryOf(const void* address);

// The running executable's file name without directory and extension: the application title.
std::string ExecutableTitle();

}  // namespace yfs::platform
