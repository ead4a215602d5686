// SPDX-License-Identifier: MIT
#include "drive/command_trace.h"

#include <cerrno>
#include <cstring>

#include "platform/file_service.h"

namespace yfs {

std::unique_ptr<TCommandTraceFile> TCommandTraceFile::Create(const std::string& path, std::string& error)
{
    // Never through a link someone placed at the path.
    std::FILE* file = platform::CreateFileToWrite(path, error);
    if (file == nullptr) return nullptr;
    return std::unique_ptr<TCommandTraceFile>(new TCommandTraceFile(file));
}

TCommandTraceFile::~TCommandTraceFile()
{
    std::fclose(file_);
}

void TCommandTraceFile::Write(const SCommandRecord& record)
{
    const std::string line = FormatTraceLine(record) + "\n";
    // Each line reaches the file before the next command goes out.
    if ((std::fputs(line.c_str(), file_) == EOF || std::fflush(file_) != 0) && writeError_.empty())
        writeError_ = std::strerror(errno);
}

}  // namespace yfs
