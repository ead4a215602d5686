// SPDX-License-Identifier: MIT
// File names on Linux: bytes, UTF-8 by convention, passed as they are.

#include "platform/file_names.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace yfs::platform {

// Hands names to the system calls byte for byte, and gives the program's arguments an argv of
// their own, built over copied strings.
std::filesystem::path PathFromUtf8(const std::string& name)
{
    return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.string();
}

std::FILE* OpenFile(const std::string& name, const char* mode)
{
    return std::fopen(name.c_str(), mode);
}

int OpenFileDescriptor(const std::string& name, int flags, int mode)
{
    return ::open(name.c_str(), flags, mode);
}

int MakeTemporaryFile(std::string& pattern)
{
    // mkstemp writes the chosen name into the caller's string, which therefore holds the created
    // file's path afterwards.
    return ::mkstemp(pattern.data());
}

int RemoveFile(const std::string& name)
{
    return ::unlink(name.c_str());
}

TUtf8Arguments::TUtf8Arguments(int argc, char** argv) : texts_(argv, argv + argc), count_(argc)
{
    // The pointers lead into texts_, so its strings must not be added to, moved or reallocated
    // from here on.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    // The closing null that argv needs; Count leaves it out.
    pointers_.push_back(nullptr);
}

}  // namespace yfs::platform
