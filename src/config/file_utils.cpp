// SPDX-License-Identifier: MIT
#include "config/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/text_lines.h"
#include "platform/file_service.h"
#include "platform/file_names.h"

namespace yfs {

namespace {

// Renames `from` over `to`, replacing a file there in one step (which a plain rename does not do
// on Windows); errno is set on failure.
bool ReplaceFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::rename(platform::PathFromUtf8(from), platform::PathFromUtf8(to), error);
    if (!error) return true;
    // The caller prints strerror(errno), so only a generic-category value, which is an errno
    // number, is passed on; a code of another category becomes EIO.
    errno = error.category() == std::generic_category() ? error.value() : EIO;
    return false;
}

// Opens a regular file for binary reading. A directory opens on some platforms but is no file.
std::FILE* OpenForReading(const std::string& path)
{
    std::FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) return nullptr;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

// Zero stands alike for an empty file, one that cannot be opened and one whose end cannot be
// found.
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

// True says that the file was opened, not that count bytes came: past a shorter file's end the
// destination keeps its old contents.
bool ReadFileBinary(const std::string& path, std::size_t count, std::uint8_t* destination)
{
    std::FILE* file = OpenForReading(path);
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_SET);
    if (count > 0) (void)std::fread(destination, 1, count, file);
    std::fclose(file);
    return true;
}

// Failure names the stage reached: Length while the file is opened and checked, Read once reading
// starts, None at the end. Bytes is filled only on success, so no partial contents get out.
SReadFileResult ReadRegularFile(const std::string& path, std::uint64_t maxLength, EEmptyFile empty)
{
    SReadFileResult result;
    result.Failure = EReadFileFailure::Length;
    const int fd = platform::OpenToRead(path);
    if (fd < 0) {
        // Saved at once, because the folder test below may change errno.
        const int error = errno;
        // Some systems refuse to open a folder at all rather than say what it is.
        std::error_code ignored;
        const bool folder = error == EISDIR || std::filesystem::is_directory(platform::PathFromUtf8(path), ignored);
        result.Reason = folder            ? std::string("it is a folder")
                        : error == ENOENT ? std::string("the file does not exist")
                                          : std::string("the file cannot be read: ") + std::strerror(error);
        return result;
    }
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    const bool tooShort = empty == EEmptyFile::Refused ? info.st_size <= 0 : info.st_size < 0;
    // The checks use the open descriptor, so they concern the very file that is read, even if the
    // path is replaced meanwhile. The reason is chosen in the same order, and before close can
    // overwrite the errno of fstat.
    if (!stated || !S_ISREG(info.st_mode) || tooShort || static_cast<std::uint64_t>(info.st_size) > maxLength) {
        result.Reason = !stated                    ? std::string("the file cannot be read: ") + std::strerror(errno)
                        : S_ISDIR(info.st_mode)    ? std::string("it is a folder")
                        : !S_ISREG(info.st_mode)   ? std::string("it is not a regular file (a device or a FIFO)")
                        : tooShort                 ? std::string("the file is empty")
                                                   : "the file is larger than " + std::to_string(maxLength) + " bytes";
        ::close(fd);
        return result;
    }
    result.Failure = EReadFileFailure::Read;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    int readError = 0;
    // read may return less than asked, so it repeats up to the size fstat gave. If a 10000-byte
    // file shrinks to 4096, the next read gives 0 and the reason says it ended at byte 4096 of
    // 10000.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;  // an error, or the file shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) {
        result.Reason = readError != 0 ? std::string("the file cannot be read: ") + std::strerror(readError)
                                       : "the file ended at byte " + std::to_string(done) + " of " +
                                             std::to_string(bytes.size()) + " while it was read";
        return result;
    }
    result.Bytes = std::move(bytes);
    result.Failure = EReadFileFailure::None;
    return result;
}

// The data goes to a temporary file that is flushed and then renamed over the target, so the old
// file stays whole until the last step. Returns an empty string on success, otherwise the path
// with the reason.
std::string WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t count, mode_t mode)
{
    // What stands at the path now: nothing, a regular file, or a link are replaced; anything
    // else would be lost or is not ours to replace.
    using platform::EPathKind;
    const EPathKind target = platform::KindAtPath(path);
    if (target != EPathKind::Nothing && target != EPathKind::Regular && target != EPathKind::Link) {
        const char* what = target == EPathKind::Directory ? "a directory"
                           : target == EPathKind::Fifo    ? "a FIFO"
                           : target == EPathKind::Socket  ? "a socket"
                                                          : "a device";
        return path + ": refusing to replace it: it is " + what + ", not a regular file";
    }
    // Made in the same directory, because a rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = platform::MakeTemporaryFile(temp);
    if (fd < 0) return path + ": cannot create a temporary file beside it: " + std::strerror(errno);
    platform::MakeBinary(fd);
    // The message is built before close and removal can change errno. It closes fd, so it serves
    // only while fd is open; the later steps clean up by themselves.
    auto fail = [&](const char* what) {
        const std::string error = path + ": " + what + ": " + std::strerror(errno);
        ::close(fd);
        platform::RemoveFile(temp);
        return error;
    };
    std::size_t done = 0;
    // A write may take only part of the data, so the rest is offered again. A result of 0 counts
    // as failure, which keeps the loop from spinning.
    while (done < count) {
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("write failed");
        done += static_cast<std::size_t>(n);
    }
    // Set before the rename, so the file does not appear at the path with the temporary file's
    // permissions.
    if (platform::SetFileMode(fd, mode) != 0) return fail("cannot set permissions");
    // The contents must reach the disk before the new name does; otherwise a power loss after the
    // rename could leave an empty or partial file.
    if (platform::FlushToDisk(fd) != 0) return fail("sync failed");
    // Some file systems report a late write error only at close.
    if (::close(fd) != 0) {
        const std::string error = path + ": close failed: " + std::strerror(errno);
        platform::RemoveFile(temp);
        return error;
    }
    // When a link stands at the path, the rename replaces the link itself and leaves its target
    // alone.
    if (!ReplaceFile(temp, path)) {
        const std::string error = path + ": cannot replace: " + std::strerror(errno);
        platform::RemoveFile(temp);
        return error;
    }
    return {};
}

std::string WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), mode);
}

bool WriteFileBinary(const std::string& path, const std::uint8_t* data, std::size_t count)
{
    return WriteFileAtomically(path, data, count, 0644).empty();
}

std::size_t WriteTextFile(const std::string& path, const TLines& lines, std::string* error)
{
    const std::vector<std::uint8_t> text = JoinLines(lines);
    std::string failure = WriteFileAtomically(path, text, 0644);
    if (error != nullptr) *error = failure;
    // Zero also comes back for a text of no bytes, so the error string, cleared on success, is
    // what tells a failure.
    return failure.empty() ? text.size() : 0;
}

}  // namespace yfs
