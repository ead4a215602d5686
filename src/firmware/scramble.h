// SPDX-License-Identifier: MIT
#pragma once
// The bank scrambler of the container format. One routine both scrambles and unscrambles: each
// output byte is a key-stream byte (depending only on the key and the position) minus the input.

#include <array>
#include <cstddef>
#include <cstdint>

namespace yfs {

// Constants of the container format: containers can only be unpacked with the constants of the
// tool that packed them.
inline constexpr std::uint8_t StepMultiplier = 0x1D;
inline constexpr std::uint8_t KeyMultiplier = 0x6B;  // odd, so the running key never collapses to 0
inline constexpr std::uint8_t SelfKeyAddend = 0x5A;

// The key byte from the header's four key bytes: ((b1 - b2) * b0 + b3) modulo 256.
std::uint8_t DeriveScrambleKey(const std::uint8_t keyBytes[4]);

void ScrambleBlock(std::uint8_t* bytes, std::size_t length, std::uint8_t key);

// Keyed by the bank's first stored byte plus SelfKeyAddend, then scrambled whole, first byte
// included.
void ScrambleBankSelfKeyed(std::uint8_t* bytes, std::size_t length);

// The key stream of one key. The running key is multiplied by an odd number every 8 bytes, and
// odd numbers modulo 256 have an order dividing 64, so the stream repeats every 512 bytes.
class TScrambleStream {
public:
    static constexpr std::size_t Period = 512;
    explicit TScrambleStream(std::uint8_t key);
    // destination[i] = stream[i] - source[i]; the two may be the same buffer.
    void Apply(const std::uint8_t* source, std::uint8_t* destination, std::size_t length) const;

private:
    std::array<std::uint8_t, Period> stream_;
};

}  // namespace yfs
