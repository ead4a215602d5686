#include "config/update_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(_WIN32)
#include <direct.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

namespace yfs {

namespace {

#if defined(_WIN32)
constexpr const char* Separators = "/\\";
// The history is opened in binary mode (Windows would write CR LF otherwise), not inherited.
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_CREAT | O_BINARY | O_NOINHERIT;
int MakeFolder(const std::string& folder)
{
    // A drive ("C:") is there or not; it is never made.
    if (folder.size() == 2 && folder[1] == ':') return 0;
    return ::_mkdir(folder.c_str());
}
bool IsAbsolute(const char* path)
{
    const bool drive = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                       (path[2] == '\\' || path[2] == '/');
    return drive || path[0] == '\\' || path[0] == '/';
}
#else
constexpr const char* Separators = "/";
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
int MakeFolder(const std::string& folder)
{
    return ::mkdir(folder.c_str(), 0700);
}
bool IsAbsolute(const char* path)
{
    return path[0] == '/';
}
#endif

// Creates every missing folder of `path` with mode 0700; the reason when one cannot be made.
std::optional<std::string> MakeFolders(const std::string& path)
{
    for (std::size_t at = path.find_first_of(Separators, 1); ; at = path.find_first_of(Separators, at + 1)) {
        const std::string folder = at == std::string::npos ? path : path.substr(0, at);
        if (!folder.empty() && MakeFolder(folder) != 0 && errno != EEXIST)
            return "cannot create the folder " + folder + ": " + std::strerror(errno);
        if (at == std::string::npos) return std::nullopt;
    }
}

}  // namespace

std::string UpdateHistoryPath()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    if (state != nullptr && IsAbsolute(state)) {
        folder = state;
    } else {
#if defined(_WIN32)
        // The user's own application data on this machine.
        const char* local = std::getenv("LOCALAPPDATA");
        if (local == nullptr || !IsAbsolute(local)) return {};
        return std::string(local) + "\\yfs-updater\\history.jsonl";
#endif
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return {};
        folder = std::string(home) + "/.local/state";
    }
    return folder + "/yfs-updater/history.jsonl";
}

std::string UpdateRecordJson(const SUpdateRecord& r)
{
    const nlohmann::ordered_json object = {
        {"time", r.Time},
        {"updater", {{"file", r.UpdaterFile}, {"version", r.UpdaterVersion}, {"release", r.Release}}},
        {"drive", {{"model", r.DriveModel}, {"revisionBefore", r.RevisionBefore}}},
        {"firmware", {{"revision", r.FirmwareRevision}, {"family", r.Family}}},
        {"outcome", r.Outcome},
        {"verified", r.Verified},
        {"revisionAfter", r.RevisionAfter},
    };
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<SUpdateRecord> ParseUpdateRecord(const std::string& line)
{
    const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    auto text = [](const nlohmann::json& parent, const char* key) -> std::optional<std::string> {
        if (!parent.is_object()) return std::nullopt;
        const auto at = parent.find(key);
        if (at == parent.end() || !at->is_string()) return std::nullopt;
        return at->get<std::string>();
    };
    const nlohmann::json none;
    const nlohmann::json& updater = object.contains("updater") ? object["updater"] : none;
    const nlohmann::json& drive = object.contains("drive") ? object["drive"] : none;
    const nlohmann::json& firmware = object.contains("firmware") ? object["firmware"] : none;
    const auto time = text(object, "time");
    const auto outcome = text(object, "outcome");
    if (!time || !outcome || !object.contains("verified") || !object["verified"].is_boolean()) return std::nullopt;
    SUpdateRecord r;
    r.Time = *time;
    r.Outcome = *outcome;
    r.Verified = object["verified"].get<bool>();
    r.UpdaterFile = text(updater, "file").value_or("");
    r.UpdaterVersion = text(updater, "version").value_or("");
    r.Release = text(updater, "release").value_or("");
    r.DriveModel = text(drive, "model").value_or("");
    r.RevisionBefore = text(drive, "revisionBefore").value_or("");
    r.FirmwareRevision = text(firmware, "revision").value_or("");
    r.Family = text(firmware, "family").value_or("");
    r.RevisionAfter = text(object, "revisionAfter").value_or("");
    return r;
}

std::optional<std::string> AppendUpdateRecord(const std::string& path, const SUpdateRecord& record)
{
    if (path.empty()) return std::string("no folder for the history: neither XDG_STATE_HOME nor HOME is set");
    const std::size_t slash = path.find_last_of(Separators);
    if (slash != std::string::npos && slash > 0)
        if (auto failure = MakeFolders(path.substr(0, slash))) return failure;
    const std::string line = UpdateRecordJson(record) + "\n";
    const int fd = ::open(path.c_str(), AppendFlags, 0600);
    if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
    // One write: the line is appended whole; a short write is cut back off.
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t wrote = 0;
    do wrote = ::write(fd, line.data(), line.size());
    while (wrote < 0 && errno == EINTR);
    const int error = errno;
    std::optional<std::string> failure;
    if (wrote != static_cast<ssize_t>(line.size())) {
        if (wrote > 0 && sized) (void)::ftruncate(fd, before.st_size);
        failure = "cannot write " + path + ": " + (wrote < 0 ? std::strerror(error) : "the disk is full");
    }
    if (::close(fd) != 0 && !failure) failure = "cannot write " + path + ": " + std::strerror(errno);
    return failure;
}

std::string UpdateRecordTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
#if defined(_WIN32)
    ::gmtime_s(&utc, &now);
#else
    ::gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace yfs
