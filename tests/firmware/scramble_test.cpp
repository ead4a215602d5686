// SPDX-License-Identifier: MIT
#include "firmware/scramble.h"

#include <gtest/gtest.h>

#include <vector>

namespace yfs {
namespace {

// The scrambler written out step by step, as the format defines it.
void ReferenceScramble(std::uint8_t* bytes, std::size_t length, std::uint8_t key)
{
    std::uint8_t k = key;
    for (std::size_t i = 0; i < length; ++i) {
        // Subtracting the byte from a value that depends only on key and position makes the step
        // its own inverse: with K for that value, K - (K - b) = b. The cast keeps the result
        // modulo 256.
        bytes[i] = static_cast<std::uint8_t>(k + (i % 8) * StepMultiplier - bytes[i]);
        // The key changes only after the eighth byte of a group, so bytes 0 to 7 share the
        // starting key and byte 8 is the first to see the multiplied one.
        if (i % 8 == 7) k = static_cast<std::uint8_t>(k * KeyMultiplier);
    }
}

std::vector<std::uint8_t> Sample(std::size_t n)
{
    std::vector<std::uint8_t> v(n);
    // i * 37 repeats after 256 bytes; adding i >> 8 makes the next 256 differ.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 37 + (i >> 8));
    return v;
}

TEST(Scramble, DerivesTheKeyFromTheFourHeaderBytes)
{
    const std::uint8_t a[4] = {3, 10, 4, 7};  // (10 - 4) * 3 + 7 = 25
    EXPECT_EQ(DeriveScrambleKey(a), 25);
    const std::uint8_t b[4] = {2, 1, 200, 5};  // (1 - 200) * 2 + 5 = -393 = 119 mod 256
    EXPECT_EQ(DeriveScrambleKey(b), 119);
}

TEST(Scramble, MatchesTheStepwiseDefinitionForAnyKeyAndLength)
{
    for (int key : {0, 1, 2, 0x80, 0xAB, 0xFF}) {
        // The lengths sit on both sides of the eight-byte group and of 512 bytes, where a faster
        // loop could mishandle its remainder.
        for (std::size_t length : {0u, 1u, 7u, 8u, 511u, 512u, 513u, 5000u}) {
            auto fast = Sample(length);
            auto reference = fast;
            ScrambleBlock(fast.data(), length, static_cast<std::uint8_t>(key));
            ReferenceScramble(reference.data(), length, static_cast<std::uint8_t>(key));
            EXPECT_EQ(fast, reference) << "key " << key << " length " << length;
        }
    }
}

TEST(Scramble, TwiceWithOneKeyRestoresTheInput)
{
    const auto original = Sample(3000);
    auto bytes = original;
    ScrambleBlock(bytes.data(), bytes.size(), 0x42);
    // Without this check a scrambler that changed nothing would pass.
    EXPECT_NE(bytes, original);
    ScrambleBlock(bytes.data(), bytes.size(), 0x42);
    EXPECT_EQ(bytes, original);
}

TEST(Scramble, SelfKeyedBankUnpacksItsFirstByteToTheAddend)
{
    for (int first : {0, 1, 0x5A, 0xFF}) {
        auto bank = Sample(100);
        bank[0] = static_cast<std::uint8_t>(first);
        auto reference = bank;
        ScrambleBankSelfKeyed(bank.data(), bank.size());
        // The key is the stored first byte plus the addend, so byte 0 unpacks to (first + addend)
        // - first.
        ReferenceScramble(reference.data(), reference.size(), static_cast<std::uint8_t>(first + SelfKeyAddend));
        EXPECT_EQ(bank, reference);
        EXPECT_EQ(bank[0], SelfKeyAddend);
    }
    ScrambleBankSelfKeyed(nullptr, 0);  // an empty bank is left alone
}

}  // namespace
}  // namespace yfs
