// SPDX-License-Identifier: MIT
#include "firmware/cvt_image.h"

#include <gtest/gtest.h>

#include "config/bytes.h"
#include "firmware/firmware_writer.h"
#include "firmware/yfs_container.h"

namespace yfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a whole CVT file: 36 bytes of identification text, dataLength bytes of data and a 4-byte
// trailer with the two check words, so the result is dataLength + 40 bytes long. The tests pass it
// through MakeLengthPrefixedCvt when they need the form the parser reads.
Bytes CvtFile(std::size_t dataLength, const std::string& ident = "Philips CDD3610")
{
    Bytes data(dataLength);
    // Multiplying by 7 makes neighbouring bytes differ and the pattern repeat only every 256
    // bytes, so data copied from an offset a few bytes off does not compare equal.
    for (std::size_t i = 0; i < dataLength; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    return BuildCvtFile(ident, data, 0x1234, 0x5678).Bytes;
}

TEST(CvtImage, OneBlockFile)
{
    const Bytes file = CvtFile(16384);
    // 36 bytes of text + 16384 of data + 4 of trailer = 16424.
    ASSERT_EQ(file.size(), 16424u);
    // The check words lie big-endian at the end, 12 34 56 78, so the first and last trailer bytes
    // show both the byte order and the order of the words.
    EXPECT_EQ(file[file.size() - 4], 0x12);
    EXPECT_EQ(file[file.size() - 1], 0x78);
    const Bytes buffer = MakeLengthPrefixedCvt(file);
    ASSERT_TRUE(IsCvtImage(buffer));
    EXPECT_EQ(GetYFSLength(buffer), 16424u);
    SYFSParameter record;
    record.AtapiFlashType = 4;  // fields the CVT image does not set keep their values
    // The parser fills a buffer the caller has sized, here 16424 - 40 = 16384 bytes, without the
    // text and the trailer.
    Bytes data(GetYFSLength(buffer) - CvtOverhead, 0);
    ASSERT_TRUE(ParseFirmwareImage(buffer, record, data));
    EXPECT_EQ(record.HeaderCheckSum, 0x1234);
    EXPECT_EQ(record.SecondCheckWord, 0x5678);
    EXPECT_EQ(record.IdentText, "Philips CDD3610");
    EXPECT_EQ(record.AtapiFlashType, 4);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 36));
    EXPECT_EQ(CvtBlockCount(static_cast<std::uint32_t>(data.size())), 1u);
}

TEST(CvtImage, IdentTextIsAtMost35Characters)
{
    // 7 + 29 = 36 characters fill the whole text field, yet only 7 + 28 = 35 come back: the last
    // byte of the field never counts as text.
    const Bytes buffer = MakeLengthPrefixedCvt(CvtFile(16, "Philips" + std::string(29, 'x')));
    SYFSParameter record;
    Bytes data(16);
    ASSERT_TRUE(ParseCvtImage(buffer, record, data));
    EXPECT_EQ(record.IdentText, "Philips" + std::string(28, 'x'));
}

TEST(CvtImage, RecognisedOnlyByExactSignature)
{
    Bytes file = CvtFile(16);
    EXPECT_TRUE(IsCvtFile(file));
    // Only the case of the first letter changes, which is enough to lose the signature, with or
    // without the length prefix.
    file[0] = 'p';
    EXPECT_FALSE(IsCvtFile(file));
    EXPECT_FALSE(IsCvtImage(MakeLengthPrefixedCvt(file)));
    // The prefix announces 40 bytes but three follow, fewer than the signature has, so the answer
    // must be no without reading past the end.
    EXPECT_FALSE(IsCvtImage(Bytes{0, 0, 0, 40, 'P', 'h', 'i'}));
}

TEST(CvtImage, FortyByteFileHasNoData)
{
    const Bytes buffer = MakeLengthPrefixedCvt(CvtFile(0));
    EXPECT_EQ(GetYFSLength(buffer), 40u);
    SYFSParameter record;
    // 40 - 40 leaves no data, so an empty data buffer is large enough. The parse accepts this
    // length, although IsWellFormedCvtLength does not.
    EXPECT_TRUE(ParseCvtImage(buffer, record, {}));
}

TEST(CvtImage, RefusesLengthsTheBufferDoesNotHold)
{
    struct Case {
        std::uint32_t Prefix;
        std::size_t Actual;
        const char* Reason;
    };
    const Case cases[] = {
        {39, 39, "below the 40 bytes"},
        {0, 40, "below the 40 bytes"},
        {100, 99, "announces more"},
        {0xFFFFFFFF, 64, "announces more"},
    };
    for (const auto& c : cases) {
        Bytes buffer = MakeLengthPrefixedCvt(CvtFile(0));
        // The buffer starts as a valid image and keeps its signature; only its size and its prefix
        // are then changed, so the refusal comes from the length. The 4 added here are the prefix
        // itself.
        buffer.resize(c.Actual + 4, 0);
        WriteBe32(buffer.data(), c.Prefix);
        SYFSParameter record;
        Bytes data(256);
        EXPECT_FALSE(ParseFirmwareImage(buffer, record, data)) << c.Prefix;
        // A refused parse must leave the record as it was, with no field half filled in.
        EXPECT_EQ(record, SYFSParameter{});
        EXPECT_NE(DescribeCvtProblem(buffer).find(c.Reason), std::string::npos) << DescribeCvtProblem(buffer);
    }
    // A data buffer shorter than L - 40 is refused as well.
    SYFSParameter record;
    Bytes shortData(15);
    EXPECT_FALSE(ParseCvtImage(MakeLengthPrefixedCvt(CvtFile(16)), record, shortData));
}

// Only 40 + 16384 x n bytes (n of 1 or more) is a whole CVT file: the length is the only sign
// of a cut one.
TEST(CvtImage, OnlyWholeBlocksAreAWellFormedLength)
{
    // 16424 is one block and 131112 is eight, each tried with a byte less and a byte more. 131092
    // is 20 bytes short of eight blocks.
    const std::pair<std::uint64_t, bool> cases[] = {
        {0, false},      {40, false},     {16423, false},  {16424, true},   {16425, false},
        {131092, false}, {131111, false}, {131112, true},  {131113, false}, {40 + 255ull * 16384, true},
        {40 + 16384ull + 1, false},
    };
    for (const auto& [length, whole] : cases) {
        EXPECT_EQ(IsWellFormedCvtLength(length), whole) << length;
        // The yes/no answer and the text must agree: an empty text means a whole length.
        EXPECT_EQ(CvtLengthProblem(length).empty(), whole) << length;
    }
    EXPECT_EQ(CvtLengthProblem(131092),
              "The CVT image is 131092 bytes long, but a whole CVT image is 40 + 16384 x n bytes (n = 1, 2, ...): "
              "this one is cut short or has bytes added, and is not flashed.");
}

}  // namespace
}  // namespace yfs
