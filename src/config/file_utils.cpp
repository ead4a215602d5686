#include "config/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t count)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + ".yfs-write-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a file in " + folder + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(fd, data + done, count - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    const int writeError = done < count ? (errno != 0 ? errno : EIO) : 0;
    const bool synced = writeError == 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (writeError != 0 || !synced || !closed) {
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(writeError != 0 ? writeError : syncError);
    }
    // mkostemp gives mode 0600; a new file gets what the umask allows a plain one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::chmod(temporary.c_str(), 0666 & ~mask);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(error);
    }
    return std::nullopt;
}

std::size_t WriteTextFile(const std::string& path, const TLines& lines)
{
    const std::vector<std::uint8_t> text = JoinLines(lines);
    return WriteFileBinary(path, text.data(), text.size()) ? text.size() : 0;
}

}  // namespace yfs
