// SPDX-License-Identifier: MIT
#pragma once
// What became of one packet command the transport sent: the block, direction and length, the
// request block's status bytes, the sense data, and when it went out and how long it took. The
// transport hands every record to an observer (the command trace) and keeps the last failed one
// for the failure detail a user can send.

#include <array>
#include <cstdint>
#include <string>

#include "drive/aspi.h"
#include "platform/sense_data.h"

namespace yfs {

struct SCommandRecord {
    std::array<BYTE, 12> Cdb{};
    BYTE Direction = 0;  // SRB_DIR_IN, SRB_DIR_OUT or 0
    DWORD Length = 0;
    BYTE SrbStatus = SS_PENDING;
    BYTE HostStatus = 0;    // SRB_HaStat
    BYTE TargetStatus = 0;  // SRB_TargStat
    SSenseData Sense;
    std::uint64_t StartMs = 0;  // on the transport's clock, from its first command
    std::uint64_t DurationMs = 0;
    bool TimedOut = false;  // the transport's completion wait ran out and the command was aborted
    // The system's error of the built-in adapter's failed pass-through call; 0 when there was none.
    std::uint32_t PlatformError = 0;

    bool Good() const { return SrbStatus == SS_COMP; }
};

// The command block as the trace shows it: twelve bytes in hex, separated by spaces.
std::string HexBlock(const std::array<BYTE, 12>& cdb);

// One trace line, in the simulated drive's own format with the time after it:
//   5A 00 38 59 4F A0 05 00 FF FE 00 00 out 65534 GOOD at 1200ms took 15ms
//   00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/04/08 at 1715ms took 1ms
//   5A 00 38 59 4F A0 05 01 FF FE 00 00 out 65534 ERROR SS_ERR at 2000ms took 60000ms TIMED-OUT
//   12 00 00 00 24 00 00 00 00 00 00 00 in 36 ERROR SS_ERR ERROR_ACCESS_DENIED at 0ms took 1ms
std::string FormatTraceLine(const SCommandRecord& record);

// The failed command for a person: which command, and what the drive or the host said, by name.
//   "command 5Ah (vendor YO function A0h) failed: CHECK CONDITION, sense MEDIUM ERROR (3),
//    0C/00 WRITE ERROR"
std::string DescribeFailedCommand(const SCommandRecord& record);

}  // namespace yfs
