// SPDX-License-Identifier: MIT
// The stored formats pinned byte by byte: containers of both layouts, a CVT file and the
// scrambler's output, written out here from the format tables rather than with our own writer,
// so that a change to an offset, a byte order or a scramble constant fails.

#include <gtest/gtest.h>

#include <vector>

#include "firmware/cvt_image.h"
#include "firmware/firmware_load.h"
#include "firmware/firmware_writer.h"
#include "firmware/scramble.h"
#include "firmware/yfs_container.h"

namespace yfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes Magic = {0x59, 0x4F, 0x56, 0x41, 0x20, 0x46, 0x49, 0x4C,
                     0x45, 0x20, 0x53, 0x59, 0x53, 0x54, 0x45, 0x4D};  // "YOVA FILE SYSTEM"

// Every field a different value; the banks scrambled with the key derived from 07 35 12 41,
// ((0x35 - 0x12) * 0x07 + 0x41) mod 256 = 0x36.
const Bytes Yfs3Container = Concat({
    Magic,
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0x10 terminator, 0x11 reserved
    {0x33},                                            // 0x18 FormatVersion '3'
    {0x02},                                            // 0x19 ScrambleMode: header key
    {0x03},                                            // 0x1A IdeFlashType
    {0x06},                                            // 0x1B AtapiFlashType
    {0x07, 0x35, 0x12, 0x41},                          // 0x1C KeyBytes
    {0x90, 0x08},                                      // 0x20 HeaderCheckSum 0x0890
    {0x05},                                            // 0x22 AtapiFlashKernelType
    {0x00},                                            // 0x23 reserved
    {0x02, 0x00, 0x00, 0x00},                          // 0x24 BankCount 2
    {0x10, 0x00, 0x00, 0x00},                          // 0x28 MaxBankSize 0x10
    {0x01, 0x00, 0x00, 0x00},                          // 0x2C ReservedBlockCount 1
    {0x0D, 0x0C, 0x0B, 0x0A},                          // 0x30 KernelBlockAddress 0x0A0B0C0D
    {0x04, 0x03, 0x02, 0x01},                          // 0x34 KernelBlockLength 0x01020304
    {0x0C, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00},  // 0x38 bank sizes 12, 9
    {0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00},  // 0x40 reserved block 5, length 7
    // 0x48 bank 0 stored scrambled
    {0x58, 0xA6, 0xB2, 0x9E, 0xA9, 0xC5, 0xE1, 0xFD, 0x8D, 0xA9, 0xC5, 0xE1},
    // bank 1, from the same key
    {0xA6, 0xC2, 0xDE, 0xFA, 0x16, 0x32, 0x4E, 0x6A, 0xFA},
});

const Bytes Yfs3Bank0 = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
const Bytes Yfs3Bank1 = {0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98};

// Format '2', self-keyed banks; the bytes marked EE are not read.
const Bytes OlderContainer = Concat({
    Magic,
    {0x00, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},  // 0x10 terminator, 0x11 not read
    {0x32},                                            // 0x18 FormatVersion '2'
    {0x01},                                            // 0x19 ScrambleMode: self-keyed
    {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},              // 0x1A not read
    {0xEF, 0xBE},                                      // 0x20 HeaderCheckSum 0xBEEF
    {0x02, 0x00},                                      // 0x22 BankCount 2
    {0x05, 0x00, 0x03, 0x00},                          // 0x24 bank sizes 5, 3
    Bytes(0x40 - 0x28, 0xEE),                          // not read up to the data at 0x40
    {0x00, 0x11, 0x22, 0x33, 0x44},                    // bank 0, keyed 0x00 + 0x5A
    {0x21, 0xF0, 0x0F},                                // bank 1, keyed 0x21 + 0x5A
});

TEST(FormatFixtures, Yfs3ContainerFields)
{
    ASSERT_EQ(Yfs3Container.size(), 0x48u + 21);
    EXPECT_EQ(GetYFSLength(Yfs3Container), 0x20u);
    SYFSParameter record;
    Bytes image(0x20, 0);
    ASSERT_TRUE(ParseFirmwareImage(Yfs3Container, record, image));
    EXPECT_EQ(record.HeaderCheckSum, 0x0890);
    EXPECT_EQ(record.IdeFlashType, 0x03);
    EXPECT_EQ(record.AtapiFlashType, 0x06);
    EXPECT_EQ(record.AtapiFlashKernelType, 0x05);
    EXPECT_EQ(record.ReserveBlocks, (std::vector<SYFSReserveBlock>{{0x05, 0x07}}));
    EXPECT_EQ(record.MaxBankSize, 0x10u);
    EXPECT_EQ(record.BankSizes, (std::vector<std::uint32_t>{12, 9}));
    EXPECT_EQ(record.KernelBlockAddress, 0x0A0B0C0Du);
    EXPECT_EQ(record.KernelBlockLength, 0x01020304u);
    Bytes expected(0x20, 0);
    std::copy(Yfs3Bank0.begin(), Yfs3Bank0.end(), expected.begin());
    std::copy(Yfs3Bank1.begin(), Yfs3Bank1.end(), expected.begin() + 0x10);
    EXPECT_EQ(image, expected);

    // The reserved bytes after the terminator are not read.
    Bytes junk = Yfs3Container;
    std::fill(junk.begin() + 0x11, junk.begin() + 0x18, 0xEE);
    junk[0x23] = 0xEE;
    SYFSParameter junkRecord;
    Bytes junkImage(0x20, 0);
    ASSERT_TRUE(ParseFirmwareImage(junk, junkRecord, junkImage));
    EXPECT_EQ(junkRecord, record);
    EXPECT_EQ(junkImage, image);

    // The writer makes the same bytes from the same values.
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.IdeFlashType = 3;
    recipe.AtapiFlashType = 6;
    recipe.AtapiFlashKernelType = 5;
    recipe.KeyBytes = {0x07, 0x35, 0x12, 0x41};
    recipe.MaxBankSize = 0x10;
    recipe.Banks = {Yfs3Bank0, Yfs3Bank1};
    recipe.ReserveBlocks = {{0x05, 0x07}};
    recipe.KernelBlockAddress = 0x0A0B0C0D;
    recipe.KernelBlockLength = 0x01020304;
    EXPECT_EQ(BuildContainer(recipe).Bytes, Yfs3Container);
}

TEST(FormatFixtures, OlderContainerFields)
{
    EXPECT_EQ(GetYFSLength(OlderContainer), 0x20000u);
    SYFSParameter record;
    Bytes image(0x20000, 0);
    ASSERT_TRUE(ParseFirmwareImage(OlderContainer, record, image));
    EXPECT_EQ(record.HeaderCheckSum, 0xBEEF);
    EXPECT_EQ(record.IdeFlashType, 1);
    EXPECT_EQ(record.AtapiFlashType, 1);
    EXPECT_EQ(record.AtapiFlashKernelType, 0);
    EXPECT_EQ(record.ReserveBlocks, (std::vector<SYFSReserveBlock>{{0x1FD00, 0x300}, {0x2F800, 0x800}}));
    EXPECT_EQ(record.MaxBankSize, 0x10000u);
    EXPECT_EQ(record.BankSizes, (std::vector<std::uint32_t>{5, 3}));
    EXPECT_EQ(record.KernelBlockAddress, 0u);
    EXPECT_EQ(record.KernelBlockLength, 0u);
    Bytes expected(0x20000, 0);
    const Bytes bank0 = {0x5A, 0x66, 0x72, 0x7E, 0x8A}, bank1 = {0x5A, 0xA8, 0xA6};
    std::copy(bank0.begin(), bank0.end(), expected.begin());
    std::copy(bank1.begin(), bank1.end(), expected.begin() + 0x10000);
    EXPECT_EQ(image, expected);
}

TEST(FormatFixtures, CvtFileAndItsLengthPrefixedForm)
{
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    const Bytes file = Concat({
        {0x50, 0x68, 0x69, 0x6C, 0x69, 0x70, 0x73, 0x20, 0x43, 0x44, 0x44},  // "Philips CDD"
        Bytes(36 - 11, 0x00),                                                // zero padding to 36
        data,                                                                // the image data
        {0x12, 0x34, 0x56, 0x78},                                            // trailer words
    });
    const Bytes prefixed = Concat({{0x00, 0x00, 0x00, 0x30}, file});  // length 48, big-endian
    EXPECT_TRUE(IsCvtFile(file));
    EXPECT_TRUE(IsCvtImage(prefixed));
    EXPECT_EQ(MakeLengthPrefixedCvt(file), prefixed);
    EXPECT_EQ(GetYFSLength(prefixed), 48u);

    SYFSParameter record;
    Bytes image(8, 0);
    ASSERT_TRUE(ParseFirmwareImage(prefixed, record, image));
    EXPECT_EQ(record.HeaderCheckSum, 0x1234);
    EXPECT_EQ(record.SecondCheckWord, 0x5678);
    EXPECT_EQ(record.IdentText, "Philips CDD");
    EXPECT_EQ(image, data);

    // Eight bytes of data are no whole image: the load refuses it at its last step and keeps what
    // it read, for the maker's tool to describe.
    const SFirmwareLoad parsed = LoadFirmwareFile(file);
    EXPECT_EQ(parsed.RefusedAt, EFirmwareLoadStep::CvtLength) << parsed.Failure;
    EXPECT_TRUE(parsed.Cvt);
    EXPECT_EQ(parsed.Record, record);
    EXPECT_EQ(parsed.Image, data);

    EXPECT_EQ(BuildCvtFile("Philips CDD", data, 0x1234, 0x5678).Bytes, file);
}

// Known answers of the scrambler, worked out by hand from its definition and constants.
TEST(FormatFixtures, ScramblerKnownAnswers)
{
    const std::uint8_t keyBytes[4] = {0x07, 0x35, 0x12, 0x41};
    EXPECT_EQ(DeriveScrambleKey(keyBytes), 0x36);
    const std::uint8_t wrapping[4] = {0x03, 0x10, 0x20, 0xFF};  // (0x10 - 0x20) * 3 + 0xFF = 0xCF mod 256
    EXPECT_EQ(DeriveScrambleKey(wrapping), 0xCF);

    Bytes block = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19,
                   0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23};
    ScrambleBlock(block.data(), block.size(), 0xA7);
    EXPECT_EQ(block, (Bytes{0x97, 0xB3, 0xCF, 0xEB, 0x07, 0x23, 0x3F, 0x5B, 0xB5, 0xD1,
                            0xED, 0x09, 0x25, 0x41, 0x5D, 0x79, 0x8F, 0xAB, 0xC7, 0xE3}));

    Bytes bank = {0x33, 0x00, 0xFF, 0x80, 0x01, 0x7F, 0xC4, 0x5A, 0x12, 0x9E};
    ScrambleBankSelfKeyed(bank.data(), bank.size());
    EXPECT_EQ(bank, (Bytes{0x5A, 0xAA, 0xC8, 0x64, 0x00, 0x9F, 0x77, 0xFE, 0xDD, 0x6E}));
}

}  // namespace
}  // namespace yfs
