// SPDX-License-Identifier: MIT
#include "drive/command_record.h"

#include <cstdio>

#include "drive/command_names.h"

namespace yfs {

// Renders a command record as text in two forms: a compact trace line and a description of a
// failure for a person. Both treat a failure with sense data apart from one without, where only
// the status bytes and the system error are left to report.
std::string HexBlock(const std::array<BYTE, 12>& cdb)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < cdb.size(); ++i) {
        if (i != 0) text += ' ';
        // High half first, then low: 0x5A gives '5' and 'A'.
        text += Digits[cdb[i] >> 4];
        text += Digits[cdb[i] & 0x0F];
    }
    return text;
}

namespace {

// Decided by the presence of sense data, not by TargetStatus or a particular SrbStatus.
bool CheckCondition(const SCommandRecord& r)
{
    return !r.Good() && r.Sense.Present;
}

}  // namespace

std::string FormatTraceLine(const SCommandRecord& r)
{
    const char* direction = r.Direction == SRB_DIR_IN ? "in" : r.Direction == SRB_DIR_OUT ? "out" : "none";
    char result[64];
    if (r.Good())
        std::snprintf(result, sizeof result, "GOOD");
    else if (CheckCondition(r))
        std::snprintf(result, sizeof result, "CHECK %X/%02X/%02X", r.Sense.Key, r.Sense.Asc, r.Sense.Ascq);
    else
        std::snprintf(result, sizeof result, "ERROR %s", SrbStatusName(r.SrbStatus).c_str());
    std::string line = HexBlock(r.Cdb) + " " + direction + " " + std::to_string(r.Length) + " " + result;
    // Zero means nothing to report, so the host status and system error appear only on a failure
    // that set them.
    if (!r.Good() && r.HostStatus != 0) line += " " + HostStatusName(r.HostStatus);
    if (!r.Good() && r.PlatformError != 0) line += " " + PlatformErrorName(r.PlatformError);
    line += " at " + std::to_string(r.StartMs) + "ms took " + std::to_string(r.DurationMs) + "ms";
    if (r.TimedOut) line += " TIMED-OUT";
    return line;
}

std::string DescribeFailedCommand(const SCommandRecord& r)
{
    std::string text = "command " + HexCode(r.Cdb[0]) + " (" + CommandName(r.Cdb.data()) + ") failed: ";
    // Tested first, so a timeout is reported as one whatever sense data or status bytes the record
    // also holds.
    if (r.TimedOut) return text + "no answer within the transport's wait, the command was aborted";
    if (CheckCondition(r)) {
        char codes[16];
        std::snprintf(codes, sizeof codes, "%02X/%02X", r.Sense.Asc, r.Sense.Ascq);
        text += "CHECK CONDITION, sense " + SenseKeyName(r.Sense.Key) + " (" + std::to_string(r.Sense.Key) + "), " +
                codes;
        const std::string name = AdditionalSenseName(r.Sense.Asc, r.Sense.Ascq);
        // For a pair without a name the text ends with the two hex codes.
        if (!name.empty()) text += " " + name;
        return text;
    }
    // With SS_ERR, system error 5 and the other bytes 0, the text ends "request SS_ERR, system
    // error ERROR_ACCESS_DENIED, no sense data".
    text += "request " + SrbStatusName(r.SrbStatus);
    if (r.PlatformError != 0) text += ", system error " + PlatformErrorName(r.PlatformError);
    if (r.HostStatus != 0) text += ", host " + HostStatusName(r.HostStatus);
    if (r.TargetStatus != 0) text += ", target " + TargetStatusName(r.TargetStatus);
    return text + ", no sense data";
}

}  // namespace yfs
