// SPDX-License-Identifier: MIT
#pragma once
// A flash backup on disk: the raw bytes read from the drive's flash (FILE), and beside them a
// small JSON description (FILE.json) of the drive they came from, with the SHA-256 of the bytes.
// A restore reads both; a bare file without a description is a backup too.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs {

struct SBackupDescription {
    // The drive's texts as it reported them when the backup was read (system code page bytes).
    std::string Model;
    std::string Revision;
    std::string HardwareId;
    // The flash type's display name ("MTK3 Type"); none where the reader did not know it.
    std::optional<std::string> FlashType;
    std::uint64_t Length = 0;
    std::string Time;    // UTC, "2026-12-15T16:40:00Z"
    std::string Sha256;  // 64 lower-case hexadecimal digits
};

// Where the description of the backup at `backupPath` is: beside it, with ".json" added.
std::string BackupDescriptionPath(const std::string& backupPath);

// The description as JSON text, ending in a line end. Texts are taken byte for byte as Latin-1.
std::string BackupDescriptionJson(const SBackupDescription& description);
// The description the text holds; none, with the reason in `error`, when it is not one.
std::optional<SBackupDescription> ParseBackupDescription(const std::string& text, std::string& error);

// Writes the bytes to `path` and then their description beside them (its Length and Sha256 are
// taken from the bytes), each replaced in one step. The reason it failed, empty on success.
std::string WriteBackupFiles(const std::string& path, const std::vector<std::uint8_t>& bytes,
                             SBackupDescription description);

struct SBackupFile {
    std::vector<std::uint8_t> Bytes;
    std::optional<SBackupDescription> Description;  // none: a bare file
    std::string Refusal;  // why the backup cannot be used; empty when it can
};

// Reads a backup of at most `mostBytes` bytes and the description beside it, when there is one:
// the backup must be a regular file, and a description that cannot be read, or that names other
// bytes (length or SHA-256), refuses it.
SBackupFile ReadBackupFiles(const std::string& path, std::uint64_t mostBytes);

}  // namespace yfs
