// SPDX-License-Identifier: MIT
// Loading a library on Windows. Paths are UTF-8 inside the program and go to the system through
// the wide-character calls, so a folder named in any language works.

#include "platform/dynamic_library.h"
#include "platform/wide_text.h"
#include "platform/windows/provider_trust.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <utility>
#include <vector>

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

namespace {

// The path made whole ("C:\\folder\\file") when it is rooted: it names a drive and a folder, or
// starts at the root of the current drive ("\\folder", also spelt "/folder"); empty for a
// relative path, which would depend on the working directory.
std::string FullPath(const std::string& path)
{
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    if (!drive && !rooted) return {};
    const std::wstring wide = WideFromUtf8(path);
    std::wstring full(32768, L'\0');
    const DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    return n > 0 && n < full.size() ? Utf8FromWide(full.substr(0, n)) : std::string();
}

HMODULE LoadExactly(const std::string& path)
{
    // A full path is loaded from there alone, and the libraries it needs are looked up beside it
    // first; a bare name would go through the system's search order, the working directory among it.
    return ::LoadLibraryExW(WideFromUtf8(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The file name of a loaded module, as UTF-8; empty when it cannot be had.
std::string ModuleFileName(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) return Utf8FromWide(path.substr(0, n));
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::string SystemMessage(DWORD error)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(error);
    if (text != nullptr) ::LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

// The account a security identifier names ("DOMAIN\user"), or its string form.
std::string AccountName(PSID sid)
{
    char name[256];
    char domain[256];
    DWORD nameLength = sizeof name;
    DWORD domainLength = sizeof domain;
    SID_NAME_USE use{};
    if (::LookupAccountSidA(nullptr, sid, name, &nameLength, domain, &domainLength, &use) != FALSE)
        return domainLength > 0 && domain[0] != '\0' ? std::string(domain) + "\\" + name : std::string(name);
    char* text = nullptr;
    if (::ConvertSidToStringSidA(sid, &text) == FALSE) return "an unknown account";
    std::string result = text;
    ::LocalFree(text);
    return result;
}

// The accounts that may own or change the provider: this user, the administrators, the system
// and the installer service.
class TTrustedAccounts {
public:
    TTrustedAccounts()
    {
        ::HANDLE token = nullptr;
        if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) != FALSE) {
            DWORD length = 0;
            ::GetTokenInformation(token, TokenUser, nullptr, 0, &length);
            user_.resize(length);
            if (length == 0 || ::GetTokenInformation(token, TokenUser, user_.data(), length, &length) == FALSE)
                user_.clear();
            ::CloseHandle(token);
        }
        for (const char* sid : {"S-1-5-32-544", "S-1-5-18", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"}) {
            PSID converted = nullptr;
            if (::ConvertStringSidToSidA(sid, &converted) != FALSE) others_.push_back(converted);
        }
    }
    ~TTrustedAccounts()
    {
        for (PSID sid : others_) ::LocalFree(sid);
    }
    TTrustedAccounts(const TTrustedAccounts&) = delete;
    TTrustedAccounts& operator=(const TTrustedAccounts&) = delete;

    PSID User() const
    {
        return user_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
    }

    bool Contains(PSID sid) const
    {
        if (User() != nullptr && ::EqualSid(sid, User()) != FALSE) return true;
        for (PSID other : others_)
            if (::EqualSid(sid, other) != FALSE) return true;
        return false;
    }

private:
    std::vector<BYTE> user_;
    std::vector<PSID> others_;
};

constexpr DWORD WritingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE |
                                WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL | FILE_ADD_FILE |
                                FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD;

// Why an object with this owner and access list is not one only trusted accounts may change;
// empty when it is. The owner must be a trusted account, and no entry of the access list may let
// another account write to the object itself. An entry that only passes on to the objects made
// inside a folder (inherit-only) grants nothing on the folder: the creator-owner entry of every
// installation folder is one.
std::string UntrustedOwnerOrAccessBecause(PSID owner, PACL dacl, const char* what, const TTrustedAccounts& trusted)
{
    std::string reason;
    if (owner == nullptr || !trusted.Contains(owner))
        reason = std::string("the ") + what + " belongs to " + (owner != nullptr ? AccountName(owner) : "nobody") +
                 ", neither to this user nor to the administrators";
    else if (dacl == nullptr)
        reason = std::string("the ") + what + " has no access list: everyone may write to it";
    else
        for (DWORD i = 0; i < dacl->AceCount && reason.empty(); ++i) {
            void* entry = nullptr;
            if (::GetAce(dacl, i, &entry) == FALSE) continue;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
            if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            PSID who = const_cast<DWORD*>(&allowed->SidStart);
            if ((allowed->Mask & WritingRights) != 0 && !trusted.Contains(who))
                reason = std::string("the ") + what + " lets " + AccountName(who) + " write to it";
        }
    return reason;
}

// Why a folder or file that only its owner may change is not one here; empty when it is. On a
// file system without owners (FAT) there is nothing to check, as with the file's folder.
std::string UntrustedBecause(::HANDLE object, const char* what, const TTrustedAccounts& trusted)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = ::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                           &owner, nullptr, &dacl, nullptr, &descriptor);
    if (result != ERROR_SUCCESS) return std::string("the ") + what + "'s owner cannot be read (" + SystemMessage(result) + ")";
    std::string reason = UntrustedOwnerOrAccessBecause(owner, dacl, what, trusted);
    ::LocalFree(descriptor);
    return reason;
}

// Whether the file system of the open folder keeps owners and access lists (NTFS does, FAT does
// not); when it cannot be told, it counts as one that does.
bool HasOwners(::HANDLE folder)
{
    DWORD flags = 0;
    if (::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) == FALSE) return true;
    return (flags & FILE_PERSISTENT_ACLS) != 0;
}

}  // namespace

std::string UntrustedDescriptorBecause(const std::string& sddl, const char* what)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr) ==
        FALSE)
        return "the descriptor cannot be read";
    PSID owner = nullptr;
    PACL dacl = nullptr;
    BOOL defaulted = FALSE;
    BOOL present = FALSE;
    ::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const TTrustedAccounts trusted;
    std::string reason = UntrustedOwnerOrAccessBecause(owner, present != FALSE ? dacl : nullptr, what, trusted);
    ::LocalFree(descriptor);
    return reason;
}

bool TDynamicLibrary::Load(const std::string& path)
{
    Unload();
    const std::string full = FullPath(path);
    if (full.empty()) return false;
    handle_ = LoadExactly(full);
    return handle_ != nullptr;
}

TDynamicLibrary::ELoad TDynamicLibrary::LoadTrusted(const std::string& directory, const std::string& name,
                                                    std::string& reason)
{
    Unload();
    reason.clear();
    const std::string folderPath = FullPath(directory);
    if (folderPath.empty()) {
        reason = "its folder is not a full path";
        return ELoad::Refused;
    }
    const std::string path = folderPath + (folderPath.back() == '\\' ? "" : "\\") + name;
    const ::HANDLE folder = ::CreateFileW(WideFromUtf8(folderPath).c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ELoad::Absent;
        reason = "its folder cannot be opened (" + SystemMessage(error) + ")";
        return ELoad::Refused;
    }
    // Held open without sharing writes or deletion until the library is loaded: the file checked
    // is the file loaded, it cannot be changed or swapped in between. A link in its place is
    // opened as the link itself, and refused.
    const ::HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(folder);
        if (error == ERROR_FILE_NOT_FOUND) return ELoad::Absent;
        reason = "it cannot be opened (" + SystemMessage(error) + ")";
        return ELoad::Refused;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == FALSE || ::GetFileType(file) != FILE_TYPE_DISK)
        reason = "it cannot be examined";
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        reason = "it is a symbolic link";
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        reason = "it is not a regular file";
    else if (HasOwners(folder)) {
        const TTrustedAccounts trusted;
        if (reason = UntrustedBecause(folder, "folder", trusted); reason.empty())
            reason = UntrustedBecause(file, "file", trusted);
    }
    ::CloseHandle(folder);
    if (!reason.empty()) {
        ::CloseHandle(file);
        return ELoad::Refused;
    }
    handle_ = LoadExactly(path);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (handle_ != nullptr) return ELoad::Loaded;
    reason = "it cannot be loaded (" + SystemMessage(error) + ")";
    return ELoad::Failed;
}

void* TDynamicLibrary::Symbol(const char* name) const
{
    return handle_ != nullptr ? reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name)) : nullptr;
}

void TDynamicLibrary::Unload()
{
    if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

std::string ExecutablePath()
{
    return ModuleFileName(nullptr);
}

namespace {

std::size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("\\/");
}

}  // namespace

std::string ExecutableDirectory()
{
    const std::string path = ExecutablePath();
    const auto slash = LastSeparator(path);
    if (slash == std::string::npos) return {};
    // "C:\" keeps its separator; any other folder loses it.
    return path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
}

std::string ModuleDirectoryOf(const void* address)
{
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCWSTR>(address), &module) == FALSE)
        return {};
    const std::string file = ModuleFileName(module);
    const auto slash = LastSeparator(file);
    if (slash == std::string::npos) return {};
    return file.substr(0, slash == 2 && file[1] == ':' ? 3 : slash);
}

std::string ExecutableTitle()
{
    std::string name = ExecutablePath();
    if (const auto slash = LastSeparator(name); slash != std::string::npos) name = name.substr(slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    return name;
}

}  // namespace yfs::platform
