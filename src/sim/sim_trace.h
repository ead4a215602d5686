// SPDX-License-Identifier: MIT
#pragma once
// The drive's command trace: one structured record per command, kept in a ring of the last
// commands, turned into text only when someone asks for it. A line reads
//   5A 00 38 59 4F A0 05 00 FF FE 00 00 out 65534 GOOD
//   00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/04/08
// and ends in " NEVER-COMPLETES" for a command the drive never answers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/sim_record_ring.h"

namespace yfs::sim {

enum class EDataDirection { None, In, Out };

struct SSense {
    std::uint8_t Key = 0;
    std::uint8_t Asc = 0;
    std::uint8_t Ascq = 0;
};

struct STraceRecord {
    std::array<std::uint8_t, 12> Cdb{};
    EDataDirection Direction = EDataDirection::None;
    std::uint32_t Length = 0;
    bool Good = true;
    SSense Sense;
    bool NeverCompletes = false;
};

class TSimTrace : public TRecordRing<STraceRecord> {
public:
    explicit TSimTrace(std::size_t capacity = 1024) : TRecordRing(capacity) {}
    // The kept records as trace lines, oldest first.
    std::vector<std::string> Lines() const;
    // The newest line; empty when nothing was recorded.
    std::string LastLine() const;

    static std::string Format(const STraceRecord& record);
};

std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace yfs::sim
