#pragma once
// The named lock that keeps a second instance from running: a lock file named after the
// application title in the user's runtime directory, held for the life of the process.

#include <string>

namespace yfs::platform {

// The user's runtime directory ($XDG_RUNTIME_DIR, else a private folder under /tmp).
std::string RuntimeDirectory();

class TSingleInstanceLock {
public:
    TSingleInstanceLock() = default;
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock&) = delete;
    TSingleInstanceLock& operator=(const TSingleInstanceLock&) = delete;

    // True when this process now holds the lock of that title; false when another process does.
    bool Acquire(const std::string& title);
    void Release();

private:
    int fd_ = -1;
};

}  // namespace yfs::platform
