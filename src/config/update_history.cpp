// SPDX-License-Identifier: MIT
#include "config/update_history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/file_service.h"

namespace yfs {

namespace {

// Creates every missing folder of `path`, private to this user; the reason when one cannot be made.
std::optional<std::string> MakeFolders(const std::string& path)
{
    const char* separators = platform::PathSeparators();
    // The search starts at 1 so that a leading separator isn't taken for a folder of its own:
    // "/a/b" gives "/a", then "/a/b". Parents come first, since a folder can't be made before the
    // one that holds it.
    for (std::size_t at = path.find_first_of(separators, 1); ; at = path.find_first_of(separators, at + 1)) {
        const std::string folder = at == std::string::npos ? path : path.substr(0, at);
        // Folders that exist already are passed in too, so MakeFolder has to report success for
        // them.
        if (std::string error; !folder.empty() && !platform::MakeFolder(folder, error))
            return "cannot create the folder " + folder + ": " + error;
        if (at == std::string::npos) return std::nullopt;
    }
}

}  // namespace

std::string UpdateHistoryPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is ignored as if the variable were not set; otherwise the history would
    // move with the current folder.
    if (state != nullptr && platform::IsAbsolutePath(state)) return std::string(state) + "/yfs-updater/history.jsonl";
    const std::string folder = platform::UserStateFolder();
    if (folder.empty()) return {};
    const char separator = platform::PathSeparators()[std::strlen(platform::PathSeparators()) - 1];
    return folder + separator + "yfs-updater" + separator + "history.jsonl";
}

std::string UpdateRecordJson(const SUpdateRecord& r)
{
    // The ordered type keeps the keys as listed here; plain nlohmann::json would sort them by
    // name.
    nlohmann::ordered_json object = {
        {"time", r.Time},
        {"updater", {{"file", r.UpdaterFile}, {"version", r.UpdaterVersion}, {"release", r.Release}}},
        {"drive", {{"model", r.DriveModel}, {"revisionBefore", r.RevisionBefore}}},
        {"firmware", {{"revision", r.FirmwareRevision}, {"family", r.Family}}},
        {"outcome", r.Outcome},
        {"verified", r.Verified},
        {"revisionAfter", r.RevisionAfter},
    };
    if (!r.RestoredBackup.empty()) object["restore"] = {{"backup", r.RestoredBackup}};
    // An indent of -1 keeps the object on one line, and line feeds inside strings are escaped, so
    // one record can't spread over two lines. With `replace`, bytes that are not UTF-8 become
    // U+FFFD instead of making dump throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<SUpdateRecord> ParseUpdateRecord(const std::string& line)
{
    // With exceptions off, malformed text gives a discarded value, which is no object either, so
    // the one test below covers both cases.
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    auto text = [](const nlohmann::json& parent, const char* key) -> std::optional<std::string> {
        if (!parent.is_object()) return std::nullopt;
        const auto at = parent.find(key);
        if (at == parent.end() || !at->is_string()) return std::nullopt;
        return at->get<std::string>();
    };
    // Stands in for a missing group, so that its fields read as absent. The contains tests are
    // needed because operator[] on a const object must not be given a missing key.
    const nlohmann::json none;
    const nlohmann::json& updater = object.contains("updater") ? object["updater"] : none;
    const nlohmann::json& drive = object.contains("drive") ? object["drive"] : none;
    const nlohmann::json& firmware = object.contains("firmware") ? object["firmware"] : none;
    const auto time = text(object, "time");
    const auto outcome = text(object, "outcome");
    // Only these three members are required; any other that is absent or not a string is read as
    // empty.
    if (!time || !outcome || !object.contains("verified") || !object["verified"].is_boolean()) return std::nullopt;
    SUpdateRecord r;
    r.Time = *time;
    r.Outcome = *outcome;
    r.Verified = object["verified"].get<bool>();
    r.UpdaterFile = text(updater, "file").value_or("");
    r.UpdaterVersion = text(updater, "version").value_or("");
    // Set even when absent: the field's default is the running program's release, which would be
    // wrong for an old line.
    r.Release = text(updater, "release").value_or("");
    r.DriveModel = text(drive, "model").value_or("");
    r.RevisionBefore = text(drive, "revisionBefore").value_or("");
    r.FirmwareRevision = text(firmware, "revision").value_or("");
    r.Family = text(firmware, "family").value_or("");
    r.RevisionAfter = text(object, "revisionAfter").value_or("");
    r.RestoredBackup = text(object.contains("restore") ? object["restore"] : none, "backup").value_or("");
    return r;
}

std::optional<std::string> AppendUpdateRecord(const std::string& path, const SUpdateRecord& record)
{
    if (path.empty()) return std::string("no folder for the history: neither XDG_STATE_HOME nor HOME is set");
    const std::size_t slash = path.find_last_of(platform::PathSeparators());
    // A bare file name, or a file directly under the root, needs no folder made.
    if (slash != std::string::npos && slash > 0)
        if (auto failure = MakeFolders(path.substr(0, slash))) return failure;
    const std::string line = UpdateRecordJson(record) + "\n";
    std::string refused;
    const int fd = platform::OpenRegularFileToAppend(path, refused);
    if (fd < 0) return "cannot open " + path + ": " + refused;
    // One write: the line is appended whole; a short write is cut back off.
    struct stat before {};
    // The size has to be read before the write, as it is the length a partial line is cut back to.
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t wrote = 0;
    // An interrupted write that returns -1 has written nothing, so repeating it can't double the
    // line.
    do wrote = ::write(fd, line.data(), line.size());
    while (wrote < 0 && errno == EINTR);
    // Saved at once, since ftruncate below may change errno.
    const int error = errno;
    std::optional<std::string> failure;
    if (wrote != static_cast<ssize_t>(line.size())) {
        if (wrote > 0 && sized) (void)::ftruncate(fd, before.st_size);
        // A short count sets no errno, so that case gets a fixed text.
        failure = "cannot write " + path + ": " + (wrote < 0 ? std::strerror(error) : "the disk is full");
    }
    // The close runs whether or not the write failed, and its error is reported only if there is
    // no earlier one.
    if (::close(fd) != 0 && !failure) failure = "cannot write " + path + ": " + std::strerror(errno);
    return failure;
}

std::string UpdateRecordTime()
{
    return platform::UtcTimeText();
}

}  // namespace yfs
