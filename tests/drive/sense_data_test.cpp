// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/sense_data.h"

namespace yfs {
namespace {

// Feeds raw sense bytes to `DecodeSense` and compares each decoded field with a table row. The
// rows cover complete sense, sense cut off at awkward places, and data that does not count as
// fixed-format sense. Bytes beyond the end read as zero.
TEST(SenseData, DecodesFixedFormatAndWhatShortSenseHolds)
{
    struct SCase {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool present;
        std::uint8_t byte2, key, asc, ascq;
        std::uint16_t progress;
    };
    // The key is the low four bits of byte 2, so 85h gives 5. Progress is big-endian in bytes 5
    // and 6: ABh with nothing after it gives AB00h. The descriptor row is not `Present`, yet byte
    // 2 and the key are still filled in, so a caller must test `Present` first.
    const SCase cases[] = {
        {"not ready, becoming ready, progress 7FFFh",
         {0x70, 0x00, 0x02, 0x00, 0x00, 0x7F, 0xFF, 0x0A, 0, 0, 0, 0, 0x04, 0x08, 0, 0, 0, 0}, true, 0x02, 0x02, 0x04,
         0x08, 0x7FFF},
        {"valid bit and a flag bit in byte 2",
         {0xF0, 0x00, 0x85, 0x00, 0x00, 0x00, 0x01, 0x0A, 0, 0, 0, 0, 0x24, 0x00, 0, 0, 0, 0}, true, 0x85, 0x05, 0x24,
         0x00, 0x0001},
        {"deferred error response code", {0x71, 0x00, 0x06, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x29, 0x00}, true, 0x06, 0x06,
         0x29, 0x00, 0},
        {"cut before the ASCQ", {0x70, 0x00, 0x02, 0, 0, 0x12, 0x34, 0x0A, 0, 0, 0, 0, 0x3A}, true, 0x02, 0x02, 0x3A,
         0x00, 0x1234},
        {"cut inside the progress word", {0x70, 0x00, 0x02, 0, 0, 0xAB}, true, 0x02, 0x02, 0, 0, 0xAB00},
        {"no sense at all", std::vector<std::uint8_t>(18, 0), false, 0, 0, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0, 0, 0},
        {"descriptor format is not fixed format", {0x72, 0x05, 0x24, 0x00}, false, 0x24, 0x04, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        const SSenseData sense = DecodeSense(c.bytes);
        EXPECT_EQ(sense.Present, c.present) << c.name;
        EXPECT_EQ(sense.Byte2, c.byte2) << c.name;
        EXPECT_EQ(sense.Key, c.key) << c.name;
        EXPECT_EQ(sense.Asc, c.asc) << c.name;
        EXPECT_EQ(sense.Ascq, c.ascq) << c.name;
        EXPECT_EQ(sense.Progress, c.progress) << c.name;
    }
}

}  // namespace
}  // namespace yfs
