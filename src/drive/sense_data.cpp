/*
 * Decodes fixed-format SCSI sense bytes into named fields, treating bytes beyond the end of the
 * input as zero, so short or empty input is allowed.
 */
#include "drive/sense_data.h"

namespace yfs {

SSenseData DecodeSense(std::span<const std::uint8_t> bytes)
{
    auto at = [&bytes](std::size_t i) -> std::uint8_t { return i < bytes.size() ? bytes[i] : 0; };
    SSenseData sense;
    // Ignoring bits 7 and 0 accepts 0x70, 0x71, 0xF0 and 0xF1.
    sense.Present = (at(0) & 0x7E) == 0x70;
    sense.Byte2 = at(2);
    sense.Key = static_cast<std::uint8_t>(sense.Byte2 & 0x0F);
    sense.Asc = at(12);
    sense.Ascq = at(13);
    sense.Progress = static_cast<std::uint16_t>((at(5) << 8) | at(6));
    return sense;
}

}  // namespace yfs
