// SPDX-License-Identifier: MIT
#pragma once
// Every way the updater flashes a drive, listed once for every test that runs them all: the
// seven ATAPI flash types of the flash table and the CVT image. The flash tests check this list
// against the flash table, both ways.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "firmware/yfs_parameter.h"

namespace yfs::test {

struct SFamily {
    const char* Name;     // the test name: "MTK" to "MTK6", "ALI", "CVT"
    std::string SimType;  // the flash type a simulated drive of the family is set up with: "1" to "7" or "cvt"
    std::uint8_t Type;    // the firmware's ATAPI flash type; 0 for a CVT image
    // Where a run verifies the flash, the family's drive offers the checksum page (capability
    // item 11), which the verification then reads instead of the flash: half the families each way.
    bool ChecksumPage;
};

inline void PrintTo(const SFamily& family, std::ostream* out)
{
    *out << family.Name;
}

inline const std::array<SFamily, 8>& Families()
{
    static const std::array<SFamily, 8> families{{
        {"MTK", "1", AtapiMtk, false},
        {"ALI", "2", AtapiAli, true},
        {"MTK2", "3", AtapiMtk2, false},
        {"MTK3", "4", AtapiMtk3, true},
        {"MTK4", "5", AtapiMtk4, true},
        {"MTK5", "6", AtapiMtk5, false},
        {"MTK6", "7", AtapiMtk6, true},
        {"CVT", "cvt", AtapiNotSupported, false},
    }};
    return families;
}

inline bool IsCvt(const SFamily& family)
{
    return family.Type == AtapiNotSupported;
}

}  // namespace yfs::test
