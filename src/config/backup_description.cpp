// SPDX-License-Identifier: MIT
#include "config/backup_description.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "config/file_utils.h"
#include "config/settings_view.h"
#include "config/sha256.h"
#include "config/update_history.h"
#include "platform/file_names.h"

namespace yfs {

namespace {

// A description is a few hundred bytes; anything much longer is not one.
constexpr std::uint64_t MostDescriptionBytes = 64 * 1024;

// The bytes a text written by Latin1ToUtf8 stands for; none when it holds a character above FFh.
std::optional<std::string> Utf8ToLatin1(const std::string& text)
{
    // UTF-8 writes 80h to FFh as two bytes led by C2h or C3h. C3h A9h gives (3 << 6) | 29h = E9h;
    // bytes below 80h are copied unchanged.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += text[i];
            continue;
        }
        // Any other lead byte, such as C4h for a character above FFh or a stray continuation byte,
        // ends the conversion, and so does a pair cut off by the end of the text.
        if ((b & 0xFE) != 0xC2 || i + 1 >= text.size()) return std::nullopt;
        const auto next = static_cast<unsigned char>(text[++i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        out += static_cast<char>((b & 0x03) << 6 | (next & 0x3F));
    }
    return out;
}

// The length is tested too, since an empty text holds no wrong digit. Upper-case digits fail:
// ReadBackupFiles compares the digest as plain text, where case counts.
bool IsSha256Hex(const std::string& text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string BackupDescriptionPath(const std::string& backupPath)
{
    return backupPath + ".json";
}

std::string BackupDescriptionJson(const SBackupDescription& d)
{
    // ordered_json keeps the keys in this order. The drive's texts are converted first because
    // dump throws on bytes that are not valid UTF-8; an absent FlashType becomes null, which
    // ParseBackupDescription reads back as none.
    const nlohmann::ordered_json object = {
        {"model", Latin1ToUtf8(d.Model)},
        {"revision", Latin1ToUtf8(d.Revision)},
        {"hardwareId", Latin1ToUtf8(d.HardwareId)},
        {"flashType", d.FlashType ? nlohmann::ordered_json(Latin1ToUtf8(*d.FlashType)) : nlohmann::ordered_json()},
        {"length", d.Length},
        {"time", d.Time},
        {"sha256", d.Sha256},
    };
    return object.dump(2) + "\n";
}

std::optional<SBackupDescription> ParseBackupDescription(const std::string& text, std::string& error)
{
    // With exceptions turned off, malformed text yields a discarded value, which is no object
    // either, so broken JSON and a bare array get the same refusal.
    const nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) {
        error = "it is not a JSON object";
        return std::nullopt;
    }
    SBackupDescription d;
    auto read = [&](const char* key, std::string& into, bool nullable, bool& isNull) {
        const auto at = object.find(key);
        isNull = false;
        if (at != object.end() && nullable && at->is_null()) {
            isNull = true;
            return true;
        }
        if (at == object.end() || !at->is_string()) {
            error = std::string("its \"") + key + "\" is missing or not a text";
            return false;
        }
        const std::optional<std::string> bytes = Utf8ToLatin1(at->get<std::string>());
        if (!bytes) {
            error = std::string("its \"") + key + "\" holds a character a drive cannot report";
            return false;
        }
        into = *bytes;
        return true;
    };
    bool isNull = false;
    std::string flashType;
    // The chain stops at the first bad key, so error names that one. flashType has to come last
    // here, because the next call of read would clear the isNull that decides whether FlashType is
    // set.
    if (!read("model", d.Model, false, isNull) || !read("revision", d.Revision, false, isNull) ||
        !read("hardwareId", d.HardwareId, false, isNull) || !read("flashType", flashType, true, isNull))
        return std::nullopt;
    if (!isNull) d.FlashType = flashType;
    if (!read("time", d.Time, false, isNull) || !read("sha256", d.Sha256, false, isNull)) return std::nullopt;
    if (!IsSha256Hex(d.Sha256)) {
        error = "its \"sha256\" is not 64 lower-case hexadecimal digits";
        return std::nullopt;
    }
    const auto length = object.find("length");
    // A negative number or a fraction is refused: 1024 passes, -1 and 1024.0 do not.
    if (length == object.end() || !length->is_number_unsigned()) {
        error = "its \"length\" is missing or not a byte count";
        return std::nullopt;
    }
    d.Length = length->get<std::uint64_t>();
    return d;
}

std::string WriteBackupFiles(const std::string& path, const std::vector<std::uint8_t>& bytes,
                             SBackupDescription description)
{
    description.Length = bytes.size();
    description.Sha256 = Sha256Hex(bytes);
    if (description.Time.empty()) description.Time = UpdateRecordTime();
    // The bytes go first, so a failure here leaves the description file untouched. If the second
    // write fails, the new backup is already in place although a reason is returned.
    if (std::string failure = WriteFileAtomically(path, bytes, 0644); !failure.empty()) return failure;
    const std::string json = BackupDescriptionJson(description);
    const std::string descriptionPath = BackupDescriptionPath(path);
    if (std::string failure = WriteFileAtomically(descriptionPath, reinterpret_cast<const std::uint8_t*>(json.data()),
                                                  json.size(), 0644);
        !failure.empty())
        return "the backup was written, but not its description: " + failure;
    return {};
}

SBackupFile ReadBackupFiles(const std::string& path, std::uint64_t mostBytes)
{
    namespace fs = std::filesystem;
    SBackupFile backup;
    std::error_code error;
    // status follows links, so a link to a regular file is accepted. With the error_code form a
    // failed lookup does not throw: a path that cannot be examined counts as not there.
    const fs::file_status status = fs::status(platform::PathFromUtf8(path), error);
    if (!fs::exists(status)) {
        backup.Refusal = "the backup " + path + " is not there";
        return backup;
    }
    if (!fs::is_regular_file(status)) {
        backup.Refusal = "the backup " + path + " is not a regular file";
        return backup;
    }
    // The size is looked at ahead of the read to give a precise refusal. When it cannot be had,
    // both tests are passed over and ReadRegularFile decides, with the same limit.
    const std::uint64_t size = fs::file_size(platform::PathFromUtf8(path), error);
    if (!error && size > mostBytes) {
        backup.Refusal = "the backup " + path + " holds " + ByteCountText(size) + ", more than the " + ByteCountText(mostBytes) +
                         " of flash it could have been read from";
        return backup;
    }
    if (!error && size == 0) {
        backup.Refusal = "the backup " + path + " is empty";
        return backup;
    }
    SReadFileResult read = ReadRegularFile(path, mostBytes);
    if (read.Failure != EReadFileFailure::None) {
        backup.Refusal = "the backup " + path + " cannot be read";
        return backup;
    }
    // From here on a refused result still carries the bytes, so callers must test Refusal, not
    // whether Bytes is empty.
    backup.Bytes = std::move(read.Bytes);

    const std::string descriptionPath = BackupDescriptionPath(path);
    // symlink_status looks at the link itself: a dangling link counts as a description that cannot
    // be read and refuses the backup, rather than passing it as a bare file.
    if (!fs::exists(fs::symlink_status(platform::PathFromUtf8(descriptionPath), error))) return backup;
    const SReadFileResult text = ReadRegularFile(descriptionPath, MostDescriptionBytes);
    std::string why = "it cannot be read, or is no regular file of at most 64 KiB";
    std::optional<SBackupDescription> description;
    if (text.Failure == EReadFileFailure::None)
        description = ParseBackupDescription(std::string(text.Bytes.begin(), text.Bytes.end()), why);
    if (!description) {
        backup.Refusal = "the description of the backup, " + descriptionPath + ", is damaged: " + why;
        return backup;
    }
    if (description->Length != backup.Bytes.size()) {
        backup.Refusal = "the backup " + path + " holds " + ByteCountText(backup.Bytes.size()) + ", but its description " +
                         descriptionPath + " says " + ByteCountText(description->Length) + ": the file was cut or changed";
        return backup;
    }
    if (description->Sha256 != Sha256Hex(backup.Bytes)) {
        backup.Refusal = "the bytes of the backup " + path + " are not those its description " + descriptionPath +
                         " names (their SHA-256 differs): the file was changed or damaged";
        return backup;
    }
    // Set only after both checks, so a Description in the result matches Bytes in length and
    // SHA-256.
    backup.Description = std::move(description);
    return backup;
}

}  // namespace yfs
