// SPDX-License-Identifier: MIT
#pragma once
// The simulated drive's flash memory: a configured number of bytes holding the drive's current
// firmware, with the drive's own reserved ranges (calibration and the like) that no download
// overwrites. A download is staged in a zero-filled buffer of the flash's size and written over
// the flash only when the protocol commits it, so an interrupted download leaves the old
// firmware. The contents persist in a state file that is the raw flash image.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yfs::sim {

struct SFlashRange {
    std::uint32_t Address = 0;
    std::uint32_t Length = 0;
};

struct SFlashSetup {
    std::uint32_t Size = 0;
    std::vector<SFlashRange> Reserved;
    // The raw flash image that persists the contents; none keeps them in memory only.
    std::string StateFile;
    // The firmware the drive starts with when there is no state file: a raw image copied to
    // address 0, the rest filled with Fill. Without it the whole flash holds Fill.
    std::string InitFile;
    std::vector<std::uint8_t> InitImage;  // the same from memory (tests); InitFile wins
    std::uint8_t Fill = 0xFF;
};

// The 16-bit wrapping sum of bytes.
std::uint16_t ByteSum16(const std::uint8_t* bytes, std::size_t length);

class TSimFlash {
public:
    // Sets the flash up, loading the state file when it exists; the error text says what failed.
    std::string SetUp(const SFlashSetup& setup);

    std::uint32_t Size() const { return static_cast<std::uint32_t>(bytes_.size()); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    const std::vector<SFlashRange>& Reserved() const { return reserved_; }
    bool IsReserved(std::uint32_t address) const;
    // What the drive reports as its firmware checksum: the byte sum of the flash with the
    // reserved ranges read as zero.
    std::uint16_t Checksum() const;
    // Copies `count` bytes from `address`; false (nothing copied) when they leave the flash.
    bool Read(std::uint32_t address, std::uint8_t* out, std::uint32_t count) const;

    // Staging of a download.
    bool Stage(std::uint32_t address, const std::uint8_t* data, std::uint32_t count);
    const std::vector<std::uint8_t>& Staged();
    std::uint16_t StagedSum();
    void DropStaging() { staged_.clear(); }
    // Writes the staged buffer over the flash outside the reserved ranges, then the state file.
    // A lying drive stores the byte at LyingAddress inverted. Returns an error text when the
    // state file cannot be written (the flash itself holds the new contents).
    std::string Commit();

    std::optional<std::uint32_t> LyingAddress;
    int CommitCount = 0;
    std::string LastError;  // why the last commit could not write the state file; empty when it could
    std::string StateFile;

private:
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> staged_;
    std::vector<SFlashRange> reserved_;
};

}  // namespace yfs::sim
