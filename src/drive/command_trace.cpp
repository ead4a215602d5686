#include "drive/command_trace.h"

#include <cerrno>
#include <cstring>

#include "platform/file_names.h"

namespace yfs {

std::unique_ptr<TCommandTraceFile> TCommandTraceFile::Create(const std::string& path, std::string& error)
{
    std::FILE* file = platform::OpenFile(path, "w");
    if (file == nullptr) {
        error = std::strerror(errno);
        return nullptr;
    }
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
