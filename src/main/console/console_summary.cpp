#include "main/console/console_summary.h"

#include <nlohmann/json.hpp>

namespace yfs::console {

std::string SummaryJson(const SConsoleSummary& s)
{
    using nlohmann::ordered_json;
    ordered_json drive = nullptr;
    if (s.DriveIndex) drive = ordered_json{{"index", *s.DriveIndex}, {"line", s.DriveLine}};
    ordered_json firmware = {{"identity", s.FirmwareIdentity}, {"checksum", s.FirmwareCheckSum}};
    firmware["file"] = s.File ? ordered_json(*s.File) : ordered_json(nullptr);
    ordered_json object = {{"drive", drive},
                           {"firmware", firmware},
                           {"outcome", s.Outcome},
                           {"failure", s.Failure ? ordered_json(*s.Failure) : ordered_json(nullptr)},
                           {"verified", s.Verified},
                           {"restart", s.Restart},
                           {"exitCode", s.ExitCode},
                           {"log", s.Log}};
    return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace yfs::console
