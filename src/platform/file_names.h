// SPDX-License-Identifier: MIT
#pragma once
// File names as the program holds them (UTF-8) handed to the system: on Windows through the
// wide-character calls, so that a name outside the ANSI code page (a user's folder in Chinese or
// Cyrillic) opens as any other; elsewhere the bytes go as they are.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace yfs::platform {

// The name as std::filesystem and the file streams take it.
std::filesystem::path PathFromUtf8(const std::string& name);
// A name the system gave back, as UTF-8.
std::string Utf8FromPath(const std::filesystem::path& path);

// fopen, open, mkstemp and unlink with a UTF-8 name (errno set as they set it).
std::FILE* OpenFile(const std::string& name, const char* mode);
int OpenFileDescriptor(const std::string& name, int flags, int mode = 0);
// Replaces the trailing XXXXXX of `pattern` and creates that file, for reading and writing by
// this user only; the descriptor, or -1.
int MakeTemporaryFile(std::string& pattern);
int RemoveFile(const std::string& name);

// The program's arguments as UTF-8: on Windows read again from the wide command line (the
// narrow one has lost every character outside the ANSI code page); elsewhere as given. Holds
// them, with an argv of its own, for as long as it lives.
class TUtf8Arguments {
public:
    TUtf8Arguments(int argc, char** argv);
    TUtf8Arguments(const TUtf8Arguments&) = delete;
    TUtf8Arguments& operator=(const TUtf8Arguments&) = delete;

    int& Count() { return count_; }
    char** Values() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

}  // namespace yfs::platform
