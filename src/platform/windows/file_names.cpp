// SPDX-License-Identifier: MIT
// File names on Windows: UTF-8 inside the program, UTF-16 for the system's wide-character calls.

#include "platform/file_names.h"
#include "platform/wide_text.h"

#include <windows.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

namespace yfs::platform {

// Converts UTF-8 names to UTF-16 just before each wide runtime call, and paths and arguments back
// to UTF-8, so callers work in UTF-8 throughout. Making a temporary file goes through the same
// descriptor opener as other opens. A failed open or remove comes back as the runtime's own
// result, with the reason in errno.
std::filesystem::path PathFromUtf8(const std::string& name)
{
    return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return Utf8FromWide(path.wstring());
}

std::FILE* OpenFile(const std::string& name, const char* mode)
{
    return ::_wfopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str());
}

int OpenFileDescriptor(const std::string& name, int flags, int mode)
{
    return ::_wopen(WideFromUtf8(name).c_str(), flags, mode);
}

// Rewrites the last six characters of pattern in place, so after success the caller reads the
// created file's name there.
int MakeTemporaryFile(std::string& pattern)
{
    constexpr std::size_t Placeholder = 6;
    if (pattern.size() < Placeholder || pattern.compare(pattern.size() - Placeholder, Placeholder, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 pick(seed());
    // Both bounds are inclusive and sizeof counts the closing NUL: 63 - 2 = 61, the index of '9'.
    std::uniform_int_distribution<std::size_t> letter(0, sizeof Letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = pattern.size() - Placeholder; i < pattern.size(); ++i) pattern[i] = Letters[letter(pick)];
        const int fd = OpenFileDescriptor(pattern, O_RDWR | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT, _S_IREAD | _S_IWRITE);
        // O_EXCL makes a taken name fail with EEXIST; just that failure is worth another draw.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int RemoveFile(const std::string& name)
{
    return ::_wunlink(WideFromUtf8(name).c_str());
}

TUtf8Arguments::TUtf8Arguments(int argc, char** argv) : count_(argc)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // The narrow arguments when the wide ones cannot be had, or do not match them one for one.
    if (wide != nullptr && count == argc) {
        for (int i = 0; i < count; ++i) texts_.push_back(Utf8FromWide(wide[i]));
    } else {
        texts_.assign(argv, argv + argc);
    }
    if (wide != nullptr) ::LocalFree(wide);
    // Pointers are taken once texts_ is complete, since growing the vector could move the strings
    // and leave earlier pointers dangling.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
}

}  // namespace yfs::platform
