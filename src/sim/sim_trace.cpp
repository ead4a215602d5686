// SPDX-License-Identifier: MIT
#include "sim/sim_trace.h"

#include <cstdio>

namespace yfs::sim {

// Turns the drive's trace records into text on request. Lines and LastLine take records from the
// ring and pass them through Format, which writes the command bytes with HexBytes and adds
// direction, length and result. Nothing here changes the ring.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space for each byte, one character more than needed because no space
    // precedes the first.
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ' ';
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

std::vector<std::string> TSimTrace::Lines() const
{
    std::vector<std::string> lines;
    for (const STraceRecord& record : Records()) lines.push_back(Format(record));
    return lines;
}

std::string TSimTrace::LastLine() const
{
    const STraceRecord* newest = Newest();
    return newest != nullptr ? Format(*newest) : std::string();
}

std::string TSimTrace::Format(const STraceRecord& record)
{
    const char* dir = record.Direction == EDataDirection::In    ? "in"
                      : record.Direction == EDataDirection::Out ? "out"
                                                                : "none";
    // The longest result, "CHECK FF/FF/FF", takes 15 bytes with its terminator. The key has no
    // leading zero, so a changed medium reads 6/28/00.
    char result[48];
    if (record.Good)
        std::snprintf(result, sizeof result, "GOOD");
    else
        std::snprintf(result, sizeof result, "CHECK %X/%02X/%02X", record.Sense.Key, record.Sense.Asc,
                      record.Sense.Ascq);
    return HexBytes(record.Cdb.data(), record.Cdb.size()) + " " + dir + " " + std::to_string(record.Length) + " " +
           result + (record.NeverCompletes ? " NEVER-COMPLETES" : "");
}

}  // namespace yfs::sim
