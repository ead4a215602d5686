// SPDX-License-Identifier: MIT
#include "firmware/yfs_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "config/bytes.h"
#include "firmware/cvt_image.h"
#include "firmware/firmware_load.h"
#include "firmware/firmware_identity.h"
#include "firmware/firmware_writer.h"
#include "firmware/scramble.h"

namespace yfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds firmware containers from recipes with BuildContainer and reads them back, comparing the
// unpacked image and the record with what went in. The refusal tests take a good container and
// patch single header fields, because the writer itself rejects some of the bad values. Parse
// sizes the image from the header before it unpacks, so GetYFSLength also runs on the damaged
// buffers handed to it. Pattern fills banks with bytes that differ by seed and position, and
// ExpectedImage lays the same banks out at their strides for comparison.
Bytes Pattern(std::size_t n, std::uint8_t seed)
{
    Bytes v(n);
    // i * 13 repeats after 256 bytes; i >> 9 shifts the values by one for each further 512, so a
    // block copied to the wrong place shows up.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
    return v;
}

// Record holds the caller's starting values plus whatever parsing wrote; Image has the length the
// header promised, even when Ok is false.
struct SParsed {
    bool Ok = false;
    SYFSParameter Record;
    Bytes Image;
};

SParsed Parse(const Bytes& buffer, SYFSParameter start = {})
{
    // The image must be sized before the call, since ParseFirmwareImage fills a buffer it is given
    // and refuses one that is too small. Starting from zero does not hide gaps the parser leaves
    // unwritten, so a test that needs to see writes supplies its own fill.
    SParsed p{false, std::move(start), Bytes(GetYFSLength(buffer), 0)};
    p.Ok = ParseFirmwareImage(buffer, p.Record, p.Image);
    return p;
}

// The image the banks unpack to: bank i at i * stride, the rest of each stride zero.
Bytes ExpectedImage(const SContainerRecipe& recipe, std::uint32_t stride)
{
    Bytes image(recipe.Banks.size() * std::size_t{stride}, 0);
    for (std::size_t i = 0; i < recipe.Banks.size(); ++i)
        std::copy(recipe.Banks[i].begin(), recipe.Banks[i].end(), image.begin() + static_cast<std::ptrdiff_t>(i * stride));
    return image;
}

TEST(YfsContainer, RoundTripsEveryLayoutAndScrambleMode)
{
    struct Case {
        char Format;
        std::uint8_t Scramble;
        std::size_t BankCount;
        std::uint32_t Stride;
    };
    // Layout '3' is paired with scramble mode 2 and the older layouts with mode 1. The counts 8
    // and 9 lie on both sides of the older header's change of size, and 38 is the most it can
    // hold. With no banks the '3' container still parses, to an empty image, though the file
    // loader refuses it.
    const Case cases[] = {
        {'3', 0, 3, 0x1000}, {'3', 2, 3, 0x1000}, {'3', 2, 16, 0x800}, {'3', 0, 0, 0x1000},
        {' ', 0, 2, 0x10000}, {'1', 1, 8, 0x10000}, {'2', 1, 9, 0x10000}, {'2', 0, 38, 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("format '") + c.Format + "' scramble " + std::to_string(c.Scramble) + " banks " +
                     std::to_string(c.BankCount));
        SContainerRecipe recipe;
        recipe.FormatVersion = c.Format;
        recipe.ScrambleMode = c.Scramble;
        recipe.MaxBankSize = c.Stride;
        recipe.IdeFlashType = 3;
        recipe.AtapiFlashType = 7;
        recipe.AtapiFlashKernelType = 9;
        recipe.KernelBlockAddress = 0x1234;
        recipe.KernelBlockLength = 0x56;
        // Only layout '3' carries these in its header; the older layouts report fixed blocks,
        // checked in the else branch below.
        if (c.Format == '3' && c.BankCount > 0) recipe.ReserveBlocks = {{0x10, 0x20}, {0x100, 0}};
        // Each bank is three bytes shorter than the one before, so sizes read in the wrong order
        // are noticed. With stride 0x10000, bank 0 has 0xFFFF bytes, the largest size a 16-bit
        // field can hold.
        for (std::size_t i = 0; i < c.BankCount; ++i) {
            // Banks shorter than the stride leave the rest of their stride zero.
            Bytes bank = Pattern(c.Stride - 3 * i - 1, static_cast<std::uint8_t>(i));
            // A self-keyed bank can only unpack to a first byte equal to the addend, so the writer
            // refuses any other value there.
            if (c.Format != '3' && c.Scramble == 1) bank[0] = SelfKeyAddend;
            recipe.Banks.push_back(std::move(bank));
        }
        const SWriteResult written = BuildContainer(recipe);
        ASSERT_EQ(written.Error, "");
        EXPECT_EQ(GetYFSLength(written.Bytes), c.BankCount * c.Stride);
        const SParsed parsed = Parse(written.Bytes);
        ASSERT_TRUE(parsed.Ok);
        EXPECT_EQ(parsed.Image, ExpectedImage(recipe, c.Stride));
        // The sum is taken over the unpacked image, not over the scrambled bytes in the file.
        EXPECT_EQ(parsed.Record.HeaderCheckSum, CheckSum16(parsed.Image));
        ASSERT_EQ(parsed.Record.BankSizes.size(), c.BankCount);
        for (std::size_t i = 0; i < c.BankCount; ++i) EXPECT_EQ(parsed.Record.BankSizes[i], recipe.Banks[i].size());
        if (c.Format == '3') {
            EXPECT_EQ(parsed.Record.IdeFlashType, 3);
            EXPECT_EQ(parsed.Record.AtapiFlashType, 7);
            EXPECT_EQ(parsed.Record.AtapiFlashKernelType, 9);
            EXPECT_EQ(parsed.Record.MaxBankSize, c.Stride);
            EXPECT_EQ(parsed.Record.ReserveBlocks, recipe.ReserveBlocks);
            EXPECT_EQ(parsed.Record.KernelBlockAddress, 0x1234u);
            EXPECT_EQ(parsed.Record.KernelBlockLength, 0x56u);
        } else {
            // The older layout always gives the same fixed values.
            EXPECT_EQ(parsed.Record.IdeFlashType, 1);
            EXPECT_EQ(parsed.Record.AtapiFlashType, 1);
            EXPECT_EQ(parsed.Record.AtapiFlashKernelType, 0);
            EXPECT_EQ(parsed.Record.MaxBankSize, 0x10000u);
            EXPECT_EQ(parsed.Record.ReserveBlocks, (std::vector<SYFSReserveBlock>{{0x1FD00, 0x300}, {0x2F800, 0x800}}));
            EXPECT_EQ(parsed.Record.KernelBlockAddress, 0u);
            EXPECT_EQ(parsed.Record.KernelBlockLength, 0u);
        }
    }
}

TEST(YfsContainer, OlderLayoutDataStartsAt0x40UpTo8BanksElse0x70)
{
    for (std::size_t banks : {8u, 9u}) {
        SContainerRecipe recipe;
        recipe.FormatVersion = '1';
        recipe.Banks.assign(banks, Bytes{0xAA, 0xBB});
        const Bytes file = BuildContainer(recipe).Bytes;
        const std::size_t data = banks <= 8 ? 0x40 : 0x70;
        // Banks are stored back to back at their own size, not padded to the stride: 8 banks give
        // 0x40 + 16 = 80 bytes, 9 give 0x70 + 18 = 130.
        ASSERT_EQ(file.size(), data + 2 * banks);
        EXPECT_EQ(file[data], 0xAA);
        EXPECT_TRUE(Parse(file).Ok);
    }
}

TEST(YfsContainer, ScrambleModeOfTheOtherLayoutLeavesBanksAsStored)
{
    for (char format : {'3', '2'}) {
        SContainerRecipe recipe;
        recipe.FormatVersion = format;
        recipe.Banks = {Pattern(64, 1)};
        Bytes file = BuildContainer(recipe).Bytes;
        // The mode is patched after building, so the bank bytes in the file stay as the writer
        // stored them. If the parser acted on a mode that belongs to the other layout, the
        // comparison below would fail.
        file[yfs_header::ScrambleMode] = format == '3' ? 1 : 2;
        const SParsed parsed = Parse(file);
        ASSERT_TRUE(parsed.Ok);
        // Only the bank's 64 bytes are compared, because the image runs on to the full stride.
        EXPECT_TRUE(std::equal(recipe.Banks[0].begin(), recipe.Banks[0].end(), parsed.Image.begin())) << format;
    }
}

TEST(YfsContainer, LengthOfHeadersThatGiveNothingToUnpack)
{
    EXPECT_EQ(GetYFSLength(Bytes(0x100, 0)), 0u);
    SContainerRecipe empty;
    EXPECT_EQ(GetYFSLength(BuildContainer(empty).Bytes), 0u);
    Bytes unknown = BuildContainer(SContainerRecipe{.Banks = {Bytes(16, 1)}}).Bytes;
    unknown[yfs_header::FormatVersion] = '4';
    EXPECT_EQ(GetYFSLength(unknown), 0u);
    EXPECT_FALSE(Parse(unknown).Ok);
    EXPECT_EQ(GetYFSLength(Bytes{}), 0u);
    EXPECT_EQ(GetYFSLength(Bytes(0x19, ' ')), 0u);  // too short for the older bank count

    // The file loader refuses them with "GetYFSLength", and so does the maker's tool.
    const Bytes noStride = BuildContainer(SContainerRecipe{.MaxBankSize = 0, .Banks = {Bytes{}}}).Bytes;
    const Bytes noData = BuildCvtFile("Philips", {}, 0, 0).Bytes;
    const Bytes noBanks = BuildContainer(empty).Bytes;
    // The four files reach a zero length in different ways: no banks, a stride of 0 (one empty
    // bank times 0), an unknown format, and a CVT file without data. Each must be stopped at the
    // length step, before any unpacking.
    for (const Bytes* file : std::initializer_list<const Bytes*>{&noBanks, &noStride, &unknown, &noData}) {
        const SFirmwareLoad load = LoadFirmwareFile(*file);
        EXPECT_EQ(load.RefusedAt, EFirmwareLoadStep::Length) << load.Failure;
    }
}

TEST(YfsContainer, MagicNeedsItsZeroByte)
{
    Bytes file = BuildContainer(SContainerRecipe{.Banks = {Bytes(16, 1)}}).Bytes;
    ASSERT_TRUE(Parse(file).Ok);
    file[0x10] = ' ';
    EXPECT_FALSE(Parse(file).Ok);
    // The zero is put back first, so the second refusal can come only from the changed letter.
    file[0x10] = 0;
    file[0] = 'y';
    EXPECT_FALSE(Parse(file).Ok);
}

TEST(YfsContainer, ParsingAContainerKeepsTheCvtFieldsOfTheRecord)
{
    // These two fields are not part of a container, so parsing one must leave them as the caller
    // set them.
    SYFSParameter record;
    record.IdentText = "Philips CDD";
    record.SecondCheckWord = 0x5678;
    const SParsed parsed = Parse(BuildContainer(SContainerRecipe{.Banks = {Bytes(16, 1)}}).Bytes, record);
    ASSERT_TRUE(parsed.Ok);
    EXPECT_EQ(parsed.Record.IdentText, "Philips CDD");
    EXPECT_EQ(parsed.Record.SecondCheckWord, 0x5678);
}

// Headers that lie about the buffer are refused, with the record and image left alone.
TEST(YfsContainer, RefusesHeadersThatDoNotFitTheBuffer)
{
    SContainerRecipe recipe;
    recipe.MaxBankSize = 0x100;
    // One full bank and one half bank in strides of 0x100 give an image of 0x200 bytes.
    recipe.Banks = {Pattern(0x100, 1), Pattern(0x80, 2)};
    recipe.ReserveBlocks = {{0x10, 0x10}};
    const Bytes good = BuildContainer(recipe).Bytes;

    struct Case {
        const char* What;
        std::function<void(Bytes&)> Damage;
        const char* Reason;
    };
    // Several values are chosen to wrap 32-bit arithmetic: 0x40000000 four-byte table entries take
    // 2^32 bytes, and two strides of 0x80000000 also make 2^32, both of which would look like 0.
    // BankSizeTable + 4 is the second bank's entry, and 0x101 is one byte over the stride. Two
    // strides of 0x2000001 make 0x4000002 without wrapping, so that case tests the size limit
    // itself.
    const Case cases[] = {
        {"bank past the end", [](Bytes& b) { b.resize(b.size() - 1); }, "reaches past the end"},
        {"bank longer than stride", [](Bytes& b) { WriteLe32(&b[yfs_header::BankSizeTable + 4], 0x101); },
         "longer than its stride"},
        {"bank table past the end", [](Bytes& b) { WriteLe32(&b[yfs_header::BankCount], 0x40000000); },
         "bank size table"},
        {"reserved table past the end", [](Bytes& b) { WriteLe32(&b[yfs_header::ReservedBlockCount], 0x20000000); },
         "reserved-block table"},
        {"header cut short", [](Bytes& b) { b.resize(0x30); }, "ends before 0x38"},
        {"stride product past 32 bits", [](Bytes& b) { WriteLe32(&b[yfs_header::MaxBankSize], 0x80000000); },
         "larger than any drive's flash"},
        {"image larger than any flash", [](Bytes& b) { WriteLe32(&b[yfs_header::MaxBankSize], 0x2000001); },
         "larger than any drive's flash"},
    };
    for (const auto& c : cases) {
        Bytes damaged = good;
        c.Damage(damaged);
        SYFSParameter record;
        record.IdentText = "untouched";
        // The buffer has at least the 0x200 bytes of the undamaged image, so a refusal comes from
        // the header and not from a short buffer. The 0xEE fill makes a partial write visible.
        Bytes image(std::max<std::size_t>(GetYFSLength(damaged), 0x200), 0xEE);
        EXPECT_FALSE(ParseFirmwareImage(damaged, record, image)) << c.What;
        // Comparing the whole record shows that no field was written before the refusal.
        EXPECT_EQ(record, (SYFSParameter{.IdentText = "untouched"})) << c.What;
        EXPECT_EQ(std::count(image.begin(), image.end(), 0xEE), static_cast<std::ptrdiff_t>(image.size())) << c.What;
        EXPECT_NE(DescribeContainerProblem(damaged).find(c.Reason), std::string::npos)
            << c.What << ": " << DescribeContainerProblem(damaged);
    }
    // An image buffer smaller than the header promises is refused too.
    SYFSParameter record;
    // The good header needs 0x200 bytes, twice what this buffer has.
    Bytes small(0x100);
    EXPECT_FALSE(ParseFirmwareImage(good, record, small));
}

// Reserved blocks reaching past the image are kept as stored in both layouts: the older layout's
// fixed blocks lie past a one-bank image, and a YFS3 header may say the same of its own blocks.
TEST(YfsContainer, AcceptsReservedBlocksPastTheImageInBothLayouts)
{
    SContainerRecipe older;
    older.FormatVersion = '1';
    older.Banks = {Pattern(0x100, 1)};
    const SParsed olderParsed = Parse(BuildContainer(older).Bytes);
    ASSERT_TRUE(olderParsed.Ok);
    EXPECT_EQ(olderParsed.Image.size(), 0x10000u);
    // The first fixed block starts at 0x1FD00, well beyond the 0x10000 bytes of a one-bank image.
    EXPECT_FALSE(ReserveBlockInsideImage(olderParsed.Record.ReserveBlocks[0], olderParsed.Image.size()));

    // The image is 0x200 bytes long. 0x1F8 + 0x10 = 0x208 overshoots it by 8, while 0x10 +
    // 0xFFFFFFF8 wraps to 8 in 32 bits and would wrongly seem to be inside.
    const std::vector<SYFSReserveBlock> blocks = {
        {0x1F8, 0x10},         // starts inside, ends past the image
        {0x200, 0x4},          // starts at the end
        {0x10, 0xFFFFFFF8},    // end wraps 32 bits
        {0xFFFFFFFF, 0xFFFFFFFF},
        {0x10, 0x10},          // inside
    };
    SContainerRecipe recipe;
    recipe.MaxBankSize = 0x100;
    recipe.Banks = {Pattern(0x100, 1), Pattern(0x80, 2)};
    recipe.ReserveBlocks = blocks;
    const Bytes file = BuildContainer(recipe).Bytes;
    EXPECT_EQ(DescribeContainerProblem(file), "");
    const SParsed parsed = Parse(file);
    ASSERT_TRUE(parsed.Ok);
    EXPECT_EQ(parsed.Record.ReserveBlocks, blocks);
    EXPECT_EQ(parsed.Image, ExpectedImage(recipe, 0x100));
    const bool inside[] = {false, false, false, false, true};
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(ReserveBlockInsideImage(blocks[i], parsed.Image.size()), inside[i]) << i;
}

TEST(YfsContainer, RefusesOlderLayoutsWithMoreThan38Banks)
{
    SContainerRecipe recipe;
    recipe.FormatVersion = '2';
    recipe.Banks.assign(38, Bytes{1});
    Bytes file = BuildContainer(recipe).Bytes;
    ASSERT_TRUE(Parse(file).Ok);
    // The count is patched in because the writer refuses 39 banks itself, as checked below.
    WriteLe16(&file[yfs_header::OldBankCount], 39);
    // Padding to 0x200 keeps the file from being merely too short, so the count is what gets
    // reported.
    file.resize(0x200, 0);
    EXPECT_FALSE(Parse(file).Ok);
    EXPECT_NE(DescribeContainerProblem(file).find("more than the older layout's 38"), std::string::npos);
    EXPECT_NE(BuildContainer(SContainerRecipe{.FormatVersion = '1', .Banks = std::vector<Bytes>(39, Bytes{1})}).Error, "");
    // Its bank sizes are 16-bit: a whole 64 KiB bank cannot be written.
    EXPECT_NE(BuildContainer(SContainerRecipe{.FormatVersion = '1', .Banks = {Bytes(0x10000, 1)}}).Error, "");
}

TEST(YfsContainer, EveryTruncationOfAValidContainerIsHandled)
{
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.MaxBankSize = 0x40;
    recipe.Banks = {Pattern(0x40, 1), Pattern(0x20, 2)};
    recipe.ReserveBlocks = {{0, 4}};
    const Bytes good = BuildContainer(recipe).Bytes;
    // The last bank ends at the end of the file, so even a cut of one byte must be refused.
    for (std::size_t n = 0; n < good.size(); ++n) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Parse(cut).Ok) << n;
    }
    EXPECT_TRUE(Parse(good).Ok);
}

TEST(YfsContainer, SelfKeyedWriterNeedsTheAddendAsFirstByte)
{
    SContainerRecipe recipe;
    recipe.FormatVersion = '1';
    recipe.ScrambleMode = 1;
    // Unpacking would turn the first byte into the addend, so a bank starting with 0x00 could not
    // be read back.
    recipe.Banks = {Bytes{0x00, 1, 2}};
    EXPECT_NE(BuildContainer(recipe).Error.find("self-key"), std::string::npos);
}

}  // namespace
}  // namespace yfs
