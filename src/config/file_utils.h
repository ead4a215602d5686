// SPDX-License-Identifier: MIT
#pragma once
// Moving bytes between files and memory. Paths are plain byte strings; every function opens and
// closes its file within the call and reports failure only through its result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace yfs {

using TLines = std::vector<std::string>;

// The file's size in bytes; 0 when it cannot be opened for reading.
std::uint64_t GetFileLength(const std::string& path);

// Reads up to `count` bytes from the start of the file into `destination`; true when the file
// could be opened (a short read still counts as success).
bool ReadFileBinary(const std::string& path, std::size_t count, std::uint8_t* destination);

// Writes the bytes with WriteFileAtomically (mode 0644); true when every byte reached the file.
bool WriteFileBinary(const std::string& path, const std::uint8_t* data, std::size_t count);

// Why ReadRegularFile gave no bytes: the file could not be opened, is no regular file, is empty
// or larger than allowed (Length); or it could not be read to its end (Read).
enum class EReadFileFailure { None, Length, Read };

struct SReadFileResult {
    std::vector<std::uint8_t> Bytes;
    EReadFileFailure Failure = EReadFileFailure::None;
    // Why, in plain words: "the file does not exist", "the file is empty", "it is a folder", "the
    // file cannot be read: <the system's reason>" ... Empty when it was read.
    std::string Reason;
};

// Whether a file of no bytes is read (as no bytes) or refused as "the file is empty".
enum class EEmptyFile { Refused, Read };

// Reads a whole regular file of 1 (or 0) to `maxLength` bytes through one descriptor: opened
// without blocking (a FIFO or a device never holds the caller up), its size taken from that
// descriptor, and every byte of that size read from it.
SReadFileResult ReadRegularFile(const std::string& path, std::uint64_t maxLength, EEmptyFile empty = EEmptyFile::Refused);

// Replaces the file at `path` in one step: the bytes go into a new file in the same folder, which
// is flushed to the disk, given `mode`, and renamed over `path`. A symbolic link at `path` is
// replaced itself, never followed; a directory, FIFO, device or socket at `path` is refused. The
// reason it failed, empty on success; on failure `path` is as it was and no temporary file is left.
std::string WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t count, mode_t mode);
std::string WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode);

// Joins the lines with CR LF and writes them with WriteFileAtomically (mode 0644); the joined
// length, or 0 when the file could not be written, with the reason in `error` when given.
std::size_t WriteTextFile(const std::string& path, const TLines& lines, std::string* error = nullptr);

}  // namespace yfs
