#include "config/file_utils.h"

#include <sys/stat.h>

#include <cstdio>

#include "config/text_lines.h"

namespace yfs {

namespace {

// Opens a regular file for binary reading. A directory opens on some platforms but is no file.
std::FILE* OpenForReading(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

std::uint64_t GetFileLength(const std::string& path)
{
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return 0;
    std::uint64_t size = 0;
    if (fseeko(file, 0, SEEK_END) == 0) {
        const off_t end = ftello(file);
        if (end > 0) size = static_cast<std::uint64_t>(end);
    }
    std::fclose(file);
    return size;
}

bool ReadFileBinary(const std::string& path, std::size_t count, std::uint8_t* destination)
{
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_SET);
    if (count > 0) (void)std::fread(destination, 1, count, file);
    std::fclose(file);
    return true;
}

bool WriteFileBinary(const std::string& path, const std::uint8_t* data, std::size_t count)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = count == 0 || std::fwrite(data, count, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

std::size_t WriteTextFile(const std::string& path, const TLines& lines)
{
    const std::vector<std::uint8_t> text = JoinLines(lines);
    return WriteFileBinary(path, text.data(), text.size()) ? text.size() : 0;
}

}  // namespace yfs
