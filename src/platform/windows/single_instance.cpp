// SPDX-License-Identifier: MIT
// The single instance on Windows: a mutex named after the application title, held for the life of
// the process, and the running instance's application window brought to the front.

#include "platform/single_instance.h"

#include <windows.h>


namespace yfs::platform {

std::string TitleFileName(const std::string& title)
{
    // A backslash would name a namespace of the system's objects.
    std::string name = title;
    for (char& c : name)
        if (c == '\\' || c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return name;
}

bool TSingleInstanceLock::Acquire(const std::string& title)
{
    return AcquireNamed(TitleFileName(title), title);
}

bool TSingleInstanceLock::AcquireDrives(const std::string& program)
{
    if (AcquireNamed(DriveLockName, program)) return true;
    return Refused() ? false : Refuse(program, DrivesInUseText);
}

bool TSingleInstanceLock::AcquireNamed(const std::string& name, const std::string& title)
{
    Release();
    // Another instance holds the mutex of this name: it runs.
    if (::HANDLE running = ::OpenMutexA(SYNCHRONIZE, FALSE, name.c_str())) {
        ::CloseHandle(running);
        return false;
    }
    ::HANDLE created = ::CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = ::GetLastError();
    if (created == nullptr) {
        // A mutex of that name this user may not open (another user's session object) also
        // means one runs; any other failure leaves no lock to be had.
        if (error == ERROR_ACCESS_DENIED) return false;
        return Refuse(title, "refusing to run: the instance mutex \"" + name + "\" cannot be created (error " +
                                 std::to_string(error) + ").");
    }
    // Two starts at the same moment both found no mutex; the second to create it gets the first's.
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(created);
        return false;
    }
    mutex_ = created;
    return true;
}

void TSingleInstanceLock::Release()
{
    if (mutex_ != nullptr) ::CloseHandle(static_cast<::HANDLE>(mutex_));
    mutex_ = nullptr;
    refusal_.clear();
}

bool BringRunningInstanceToFront(const std::string& title)
{
    const HWND window = ::FindWindowA(ApplicationWindowClass, title.c_str());
    if (window == nullptr) return false;
    if (::IsIconic(window) != FALSE)
        ::ShowWindow(window, SW_RESTORE);
    else
        ::BringWindowToTop(window);
    ::SetForegroundWindow(window);
    return true;
}

}  // namespace yfs::platform
