// SPDX-License-Identifier: MIT
#pragma once
// The named lock that keeps a second instance from running, named after the application title
// and held for the life of the process. On Linux a lock file in the user's private runtime
// directory, beside the socket over which a second start asks the running instance to come to the
// front; on Windows a named mutex, and the running instance's application window is found by its
// class and title.

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include <string>

namespace yfs::platform {

#if !defined(_WIN32)

// A directory that only its owner can enter, or why it was refused.
struct SPrivateDirectory {
    std::string Path;   // empty when refused
    std::string Error;  // why it was refused, naming the directory
    explicit operator bool() const { return !Path.empty(); }
};

// Opens `path` as a private directory of `owner`: created with mode 0700 when it is missing;
// refused when it is a symbolic link or not a directory, belongs to another user, or lets the
// group or others in.
SPrivateDirectory OpenPrivateDirectory(const std::string& path, uid_t owner);

// This user's runtime directory: $XDG_RUNTIME_DIR when it is private to this user, otherwise
// /tmp/yfs-updater-<uid>, which must be (or become) private to this user.
SPrivateDirectory PrivateRuntimeDirectory();

#endif

// `title` made into one file name (on Windows, one mutex name).
std::string TitleFileName(const std::string& title);

// The lock of the drives: its name beside the instance locks, which no title's lock has.
inline constexpr const char* DriveLockName = "yfs drives in use.busy";

// Why another program's hold on the drives stops this one.
inline constexpr const char* DrivesInUseText =
    "the drives are in use by another yfs-updater or yfs-tool (an update may be running): nothing was sent to "
    "any drive; try again when it has ended";

// Why the last lock refused in this process (empty when none did): a process whose lock was
// refused has said why on standard error and must not run as the instance of its title.
const std::string& LastLockRefusal();

class TSingleInstanceLock {
public:
    TSingleInstanceLock() = default;
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // True when this process now holds the lock of that title in the runtime directory. False
    // when another process holds it, or when no safe lock can be had (Refused() then says so and
    // the reason went to standard error): such a process must not run as that title's instance.
    bool Acquire(const std::string& title);
#if !defined(_WIN32)
    // The same in the private directory `directory` of `owner`.
    bool AcquireIn(const std::string& directory, uid_t owner, const std::string& title);
#endif
    // The one lock of the drives, whatever the program's title: every program of this project
    // holds it from before its first drive command to its end, so that none sends a drive a
    // command while another updates it. False when another program holds it or the lock cannot
    // be had safely: refused as above, in the name of `program`.
    bool AcquireDrives(const std::string& program);
    void Release();
    bool Refused() const { return !refusal_.empty(); }
    const std::string& Refusal() const { return refusal_; }

private:
    bool Refuse(const std::string& title, std::string why);
    // The lock `name` (a file name, or on Windows a mutex name), in the name of `who`.
    bool AcquireNamed(const std::string& name, const std::string& who);
#if !defined(_WIN32)
    bool AcquireNamedIn(const std::string& directory, uid_t owner, const std::string& name, const std::string& who);
#endif

#if defined(_WIN32)
    void* mutex_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string refusal_;
};

#if defined(_WIN32)
// The class of the hidden application window a running instance shows under its title; a window
// toolkit on Windows gives that window this class and the title as its text.
inline constexpr const char* ApplicationWindowClass = "TApplication";

// Brings the running instance of `title` to the front: its application window, found by class and
// text, is restored when minimised, otherwise brought to the top, then made the foreground window.
// False when there is no such window. A second start first clears the text of its own application
// window, so that the search cannot find itself.
bool BringRunningInstanceToFront(const std::string& title);
#endif

}  // namespace yfs::platform
