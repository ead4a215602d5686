#pragma once
// Moving bytes between files and memory. Paths are plain byte strings; every function opens and
// closes its file within the call and reports failure only through its result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs {

using TLines = std::vector<std::string>;

// The file's size in bytes; 0 when it cannot be opened for reading.
std::uint64_t GetFileLength(const std::string& path);

// Reads up to `count` bytes from the start of the file into `destination`; true when the file
// could be opened (a short read still counts as success).
bool ReadFileBinary(const std::string& path, std::size_t count, std::uint8_t* destination);

// Creates or truncates the file and writes the bytes; true when every byte reached the file.
bool WriteFileBinary(const std::string& path, const std::uint8_t* data, std::size_t count);

// Writes the bytes to a temporary file in the same folder and renames it over `path`, so the file
// holds either its old content or all of the new. The failure's reason, or none.
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t count);

// Joins the lines with CR LF and writes them; the joined length, or 0 when the file could not be
// written.
std::size_t WriteTextFile(const std::string& path, const TLines& lines);

}  // namespace yfs
