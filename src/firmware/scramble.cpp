// SPDX-License-Identifier: MIT
#include "firmware/scramble.h"

namespace yfs {

std::uint8_t DeriveScrambleKey(const std::uint8_t keyBytes[4])
{
    const unsigned b0 = keyBytes[0], b1 = keyBytes[1], b2 = keyBytes[2], b3 = keyBytes[3];
    // Unsigned arithmetic wraps when b1 is less than b2, and the cast still gives the right
    // remainder: bytes 2, 1, 3, 5 yield (1 - 3) * 2 + 5 = 1.
    return static_cast<std::uint8_t>((b1 - b2) * b0 + b3);
}

TScrambleStream::TScrambleStream(std::uint8_t key)
{
    unsigned k = key;
    for (std::size_t i = 0; i < Period; ++i) {
        // Key 0x5A starts the stream 0x5A, 0x77, 0x94; after eight bytes the running key is 0x5A *
        // 0x6B modulo 256, or 0x9E.
        stream_[i] = static_cast<std::uint8_t>(k + (i % 8) * StepMultiplier);
        if (i % 8 == 7) k = (k * KeyMultiplier) & 0xFF;
    }
}

void TScrambleStream::Apply(const std::uint8_t* source, std::uint8_t* destination, std::size_t length) const
{
    std::size_t i = 0;
    for (; i + Period <= length; i += Period)
        for (std::size_t j = 0; j < Period; ++j)
            destination[i + j] = static_cast<std::uint8_t>(stream_[j] - source[i + j]);
    // The whole periods end on a multiple of Period, so the tail starts again at stream byte 0.
    for (std::size_t j = 0; i + j < length; ++j)
        destination[i + j] = static_cast<std::uint8_t>(stream_[j] - source[i + j]);
}

void ScrambleBlock(std::uint8_t* bytes, std::size_t length, std::uint8_t key)
{
    TScrambleStream(key).Apply(bytes, bytes, length);
}

void ScrambleBankSelfKeyed(std::uint8_t* bytes, std::size_t length)
{
    if (length == 0) return;
    // The key is read before the first byte is overwritten.
    ScrambleBlock(bytes, length, static_cast<std::uint8_t>(bytes[0] + SelfKeyAddend));
}

}  // namespace yfs
