// SPDX-License-Identifier: MIT
#include "config/payload_packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/payload_image.h"
#include "config/payload_locator.h"

namespace yfs {
namespace {

// An executable image: some program bytes that carry the marker texts as plain strings, then
// the payload groups copied from this process, then more program bytes.
std::vector<std::uint8_t> FakeExecutable()
{
    // These plain marker texts are decoys on both sides of the real groups. They have a space
    // where the header-length byte would be and no capacity after them, so a search for the text
    // alone would find too many matches.
    const std::string program = "prologue CVT FILE BUFFER and YFS3 FILE BUFFER2 and PARAMETER BUFFER";
    const auto* image = reinterpret_cast<const char*>(&PayloadImage.CvtGroup);
    // The end points just past the 4-byte count word, so the copy takes in all three groups and
    // what lies between them and that word.
    const auto* imageEnd = reinterpret_cast<const char*>(&PayloadImage.DefaultParameterLineCountWord) + 4;
    const std::string exe = program + std::string(image, imageEnd) + program;
    return {exe.begin(), exe.end()};
}

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

TEST(PayloadLocator, FindsEachBufferByItsFullHeaderOnly)
{
    const auto exe = FakeExecutable();
    const SLocateResult located = LocatePayloadBuffers(exe);
    ASSERT_TRUE(located.Payload) << located.Error;
    const auto& yfs1 = (*located.Payload)[EPayloadBuffer::Yfs1];
    const auto& yfs2 = (*located.Payload)[EPayloadBuffer::Yfs2];
    // Offsets count from the start of the executable. The 20 is 16 characters of marker text plus
    // 4 bytes of capacity.
    EXPECT_EQ(yfs1.ContentOffset, yfs1.MarkerOffset + 20);
    EXPECT_EQ(yfs2.ContentOffset, yfs2.MarkerOffset + 21);
    // The byte before a marker is its header-length byte, which comes right after the previous
    // buffer's content.
    EXPECT_EQ(yfs2.MarkerOffset - 1, yfs1.ContentOffset + 0x110000);
    EXPECT_FALSE(LocatedParameterText(exe, *located.Payload).has_value());
}

TEST(PayloadPacker, WritesContentInPlaceAndIsRepeatable)
{
    auto exe = FakeExecutable();
    const auto original = exe;
    TPayloadContents contents;
    contents[static_cast<std::size_t>(EPayloadBuffer::Parameter)] = Bytes("[Main]\r\nUpdater=1\r\n");
    contents[static_cast<std::size_t>(EPayloadBuffer::Yfs2)] = std::vector<std::uint8_t>(0x110000, 0xAB);
    ASSERT_EQ(PackPayload(exe, contents), "");
    const auto located = LocatePayloadBuffers(exe);
    // Locating again after packing shows that the headers were left intact, which later packing
    // depends on.
    ASSERT_TRUE(located.Payload) << located.Error;
    const auto text = LocatedParameterText(exe, *located.Payload);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "[Main]\r\nUpdater=1\r\n");
    // 0x10FFFF is the last index of a 0x110000-byte content, so the buffer was filled to its end.
    EXPECT_EQ(exe[(*located.Payload)[EPayloadBuffer::Yfs2].ContentOffset + 0x10FFFF], 0xAB);

    // A shorter content later zeroes what the longer one left; packing twice is stable.
    contents[static_cast<std::size_t>(EPayloadBuffer::Yfs2)] = Bytes("short");
    auto again = exe;
    ASSERT_EQ(PackPayload(again, contents), "");
    auto fromOriginal = original;
    ASSERT_EQ(PackPayload(fromOriginal, contents), "");
    // One image had 0xAB throughout this buffer and the other had zeros. They can be equal only if
    // packing the 5 bytes of "short" also clears the 1,114,107 bytes behind them.
    EXPECT_EQ(again, fromOriginal);
    EXPECT_EQ(exe.size(), original.size());
}

TEST(PayloadPacker, RefusesBadExecutablesAndOversizedContent)
{
    TPayloadContents contents;
    contents[static_cast<std::size_t>(EPayloadBuffer::Parameter)] = std::vector<std::uint8_t>(0x100001, 'x');
    auto exe = FakeExecutable();
    const auto original = exe;
    EXPECT_NE(PackPayload(exe, contents).find("more than the buffer's capacity"), std::string::npos);
    // The size is refused before anything is written, so the caller's image stays as it was.
    EXPECT_EQ(exe, original);

    // From here on the content fits, so the errors below come from the executable and not from its
    // size.
    contents[static_cast<std::size_t>(EPayloadBuffer::Parameter)] = std::vector<std::uint8_t>(0x100000, 'x');
    EXPECT_EQ(PackPayload(exe, contents), "");  // exactly the capacity fits

    std::vector<std::uint8_t> doubled(2 * exe.size());
    const auto single = FakeExecutable();
    std::copy(single.begin(), single.end(), doubled.begin());
    std::copy(single.begin(), single.end(), doubled.begin() + static_cast<std::ptrdiff_t>(single.size()));
    // Two whole images in a row hold each header twice, and packing refuses to choose between
    // them.
    EXPECT_NE(PackPayload(doubled, contents).find("stands 2 times"), std::string::npos);

    auto truncated = FakeExecutable();
    // The header itself is still in the image. It no longer counts as one because its capacity
    // reaches past the end of the file.
    truncated.resize(truncated.size() - 200);  // the parameter content is cut short
    const std::string error = PackPayload(truncated, contents);
    EXPECT_NE(error.find("no buffer header for \"PARAMETER BUFFER\""), std::string::npos) << error;

    std::vector<std::uint8_t> empty;
    EXPECT_NE(PackPayload(empty, contents), "");
}

}  // namespace
}  // namespace yfs
