// SPDX-License-Identifier: MIT
#include "main/console/console_summary.h"

#include <nlohmann/json.hpp>


#include "drive/command_names.h"

namespace yfs::console {

namespace {

// The failed command, each code as a number and by name.
nlohmann::ordered_json FailedCommandJson(const SCommandRecord& r)
{
    using nlohmann::ordered_json;
    // Empty when the helper finds no vendor function byte in the command block; the member below
    // is then null rather than left out.
    const std::optional<std::uint8_t> function = VendorFunctionByte(r.Cdb.data());
    // Starts as null so that "sense" is written even when there is nothing to decode.
    ordered_json sense = nullptr;
    // Sense data beside a command that counts as good is not reported: both conditions must hold.
    if (!r.Good() && r.Sense.Present)
        sense = ordered_json{{"key", r.Sense.Key},
                             {"keyName", SenseKeyName(r.Sense.Key)},
                             {"asc", HexCode(r.Sense.Asc)},
                             {"ascq", HexCode(r.Sense.Ascq)},
                             {"name", AdditionalSenseName(r.Sense.Asc, r.Sense.Ascq)}};
    // Members are printed in the order listed here, since ordered_json keeps insertion order. Both
    // arms of each ?: are wrapped in ordered_json because a string and a null have no common type.
    return ordered_json{
        {"cdb", HexBlock(r.Cdb)},
        {"opcode", HexCode(r.Cdb[0])},
        {"vendorFunction", function ? ordered_json(HexCode(*function)) : ordered_json(nullptr)},
        {"command", CommandName(r.Cdb.data())},
        {"direction", r.Direction == SRB_DIR_IN ? "in" : r.Direction == SRB_DIR_OUT ? "out" : "none"},
        {"length", r.Length},
        {"status", SrbStatusName(r.SrbStatus)},
        {"hostStatus", HostStatusName(r.HostStatus)},
        // Left 0 by a layer that does not report it (the built-in adapter, some providers).
        {"targetStatus", r.TargetStatus != 0 ? ordered_json(TargetStatusName(r.TargetStatus)) : ordered_json(nullptr)},
        {"sense", sense},
        {"timedOut", r.TimedOut},
        {"description", DescribeFailedCommand(r)}};
}

}  // namespace

// An optional without a value becomes null, so a script finds the same top-level keys after each
// run; "restore" is the exception.
std::string SummaryJson(const SConsoleSummary& s)
{
    using nlohmann::ordered_json;
    ordered_json drive = nullptr;
    // Tests whether an index is held, not its value, so drive 0 is still written as an object.
    if (s.DriveIndex) drive = ordered_json{{"index", *s.DriveIndex}, {"line", s.DriveLine}};
    ordered_json firmware = {{"identity", s.FirmwareIdentity}, {"checksum", s.FirmwareCheckSum}};
    firmware["file"] = s.File ? ordered_json(*s.File) : ordered_json(nullptr);
    // FailedCommandJson runs only when a record is held. An empty Log gives [], not null.
    ordered_json object = {{"release", s.Release},
                           {"drive", drive},
                           {"firmware", firmware},
                           {"outcome", s.Outcome},
                           {"failure", s.Failure ? ordered_json(*s.Failure) : ordered_json(nullptr)},
                           {"failedCommand", s.FailedCommand ? FailedCommandJson(*s.FailedCommand) : ordered_json(nullptr)},
                           {"verified", s.Verified},
                           {"restart", s.Restart},
                           {"exitCode", s.ExitCode},
                           {"revisionBefore", s.RevisionBefore ? ordered_json(*s.RevisionBefore) : ordered_json(nullptr)},
                           {"revisionAfter", s.RevisionAfter ? ordered_json(*s.RevisionAfter) : ordered_json(nullptr)},
                           {"log", s.Log}};
    // Only a restore has this member.
    if (s.RestoredBackup)
        object["restore"] = {{"backup", *s.RestoredBackup},
                             {"revision", s.RestoredRevision ? ordered_json(*s.RestoredRevision) : ordered_json(nullptr)}};
    // Indent -1 puts no line breaks between members, and those inside texts are escaped as \n.
    // With the default strict handler, dump would throw on a byte that is not UTF-8, and the
    // summary would be lost.
    return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace yfs::console
