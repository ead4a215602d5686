// SPDX-License-Identifier: MIT
#include "firmware/firmware_load.h"

#include <gtest/gtest.h>

#include "config/bytes.h"
#include "firmware/cvt_image.h"
#include "support/firmware_fixtures.h"

namespace yfs {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Cut(Bytes bytes, std::size_t by)
{
    bytes.resize(bytes.size() - by);
    return bytes;
}

// A CVT image as the payload holds it: the file behind a length prefix that may lie.
Bytes PrefixedCvt(std::uint32_t announced)
{
    Bytes buffer = MakeLengthPrefixedCvt(test::CvtFile(1));
    WriteBe32(buffer.data(), announced);
    return buffer;
}

// Every source loads through the same steps in the same order, and a refusal names its step:
// the window, the start-up and the maker's tool each show a step in their own words.
TEST(FirmwareLoad, EachRefusalNamesTheFirstStepThatFails)
{
    const Bytes container = test::IdentityContainer();
    struct Case {
        const char* What;
        Bytes Input;
        bool File;  // a file as it lies on disk, or a payload buffer
        std::optional<EFirmwareLoadStep> RefusedAt;
        std::string FailureStart;
    };
    const Case cases[] = {
        {"junk", Bytes(100, 'j'), true, EFirmwareLoadStep::Length, "no \"YOVA FILE SYSTEM\" magic"},
        {"a container without banks", BuildContainer(SContainerRecipe{}).Bytes, true, EFirmwareLoadStep::Length,
         "its header announces an image of 0 bytes"},
        {"a container a byte short", Cut(container, 1), true, EFirmwareLoadStep::Parse,
         "it is cut short at byte " + std::to_string(container.size() - 1) + " of " + std::to_string(container.size())},
        {"a CVT file of text and trailer only", test::CvtFile(0), true, EFirmwareLoadStep::Length,
         "the CVT file holds no firmware data"},
        {"a CVT file a byte short", Cut(test::CvtFile(1), 1), true, EFirmwareLoadStep::CvtLength,
         "The CVT image is 16423 bytes long, but a whole CVT image is 40 + 16384 x n bytes"},
        {"a payload CVT announcing nothing", PrefixedCvt(0), false, EFirmwareLoadStep::Length,
         "the CVT file holds no firmware data"},
        // A file that short holds no data; a payload prefix that short is a damaged image.
        {"a payload CVT announcing less than its text and trailer", PrefixedCvt(39), false, EFirmwareLoadStep::Parse,
         "the length prefix 39 is below the 40 bytes of text and trailer"},
        // Announcing more than the buffer holds and no whole length either: the parse refuses
        // first, before the length a whole image has is looked at.
        {"a payload CVT announcing more than it holds", PrefixedCvt(16425), false, EFirmwareLoadStep::Parse,
         "the length prefix 16425 announces more than the 16424 bytes that follow it"},
        {"a payload CVT announcing a cut image", PrefixedCvt(16423), false, EFirmwareLoadStep::CvtLength,
         "The CVT image is 16423 bytes long"},
    };
    for (const Case& c : cases) {
        const SFirmwareLoad load = c.File ? LoadFirmwareFile(c.Input) : LoadFirmware(c.Input);
        EXPECT_EQ(load.RefusedAt, c.RefusedAt) << c.What << ": " << load.Failure;
        EXPECT_EQ(load.Failure.rfind(c.FailureStart, 0), 0u) << c.What << ": " << load.Failure;
        // Nothing of an image refused by its length or its parse is kept.
        if (c.RefusedAt != EFirmwareLoadStep::CvtLength) {
            EXPECT_TRUE(load.Image.empty()) << c.What;
        }
    }
}

TEST(FirmwareLoad, AWholeFileLoadsItsRecordAndImage)
{
    const SFirmwareLoad container = LoadFirmwareFile(test::IdentityContainer());
    ASSERT_TRUE(container.Loaded()) << container.Failure;
    EXPECT_FALSE(container.Cvt);
    EXPECT_EQ(container.Image.size(), 0x20000u);
    EXPECT_EQ(container.Record.AtapiFlashType, 4);

    const Bytes file = test::CvtFile(2);
    const SFirmwareLoad cvt = LoadFirmwareFile(file);
    ASSERT_TRUE(cvt.Loaded()) << cvt.Failure;
    EXPECT_TRUE(cvt.Cvt);
    EXPECT_EQ(cvt.Record.IdentText, "Philips CDD5301");
    EXPECT_EQ(cvt.Image, Bytes(file.begin() + 36, file.end() - 4));
    // The same image from the payload, behind its prefix.
    const SFirmwareLoad embedded = LoadFirmware(MakeLengthPrefixedCvt(file));
    ASSERT_TRUE(embedded.Loaded()) << embedded.Failure;
    EXPECT_EQ(embedded.Image, cvt.Image);
}

}  // namespace
}  // namespace yfs
