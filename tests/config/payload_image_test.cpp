// SPDX-License-Identifier: MIT
#include "config/payload_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/bytes.h"
#include "config/payload_buffers.h"

namespace yfs {
namespace {

// Pins down the byte layout of the payload image in this process and the way parameter text is
// taken out of it. The layout tests walk from each marker to its capacity, its content and the end
// marker behind it, using raw offsets, so a changed field size or added padding shows up at once.
// The remaining tests cover the step from buffer content to settings, including the fallback when
// the buffer is empty.
const std::uint8_t* Bytes(const void* p)
{
    return static_cast<const std::uint8_t*>(p);
}

std::string Text(const std::uint8_t* p, std::size_t n)
{
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The distances are sums of the parts. The first is 4 bytes of leading capacity word, 1
// header-length byte, 19 header bytes, 0x110000 content bytes and 16 bytes of end marker, which
// makes 1,114,152. The parameter group adds up the same way: 4 + 1 + 20 + 0x100000 + 19 =
// 1,048,620.
TEST(PayloadImage, GroupsStandBackToBackOnFourByteBoundaries)
{
    const std::uint8_t* cvt = Bytes(&PayloadImage.CvtGroup);
    const std::uint8_t* yfs = Bytes(&PayloadImage.YfsGroup);
    const std::uint8_t* par = Bytes(&PayloadImage.ParameterGroup);
    EXPECT_EQ(yfs - cvt, 1'114'152);
    EXPECT_EQ(par - yfs, 3'342'456);
    EXPECT_EQ(Bytes(&PayloadImage.ProgramVersionText) - par, 1'048'620);
    for (const std::uint8_t* group : {cvt, yfs, par}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(group) % 4, 0u);
}

TEST(PayloadImage, HeadersMarkersAndEndMarkers)
{
    struct Case {
        EPayloadBuffer Buffer;
        const char* Marker;
        // The length of the marker text plus 4 bytes of capacity, not counting the length byte
        // itself: "YFS3 FILE BUFFER2" has 17 characters, which gives 21.
        std::uint8_t HeaderLength;
        std::uint32_t Capacity;
    };
    const Case cases[] = {
        {EPayloadBuffer::Cvt, "CVT FILE BUFFER", 19, 0x110000},
        {EPayloadBuffer::Yfs1, "YFS3 FILE BUFFER", 20, 0x110000},
        {EPayloadBuffer::Yfs2, "YFS3 FILE BUFFER2", 21, 0x110000},
        {EPayloadBuffer::Yfs3, "YFS3 FILE BUFFER3", 21, 0x110000},
        {EPayloadBuffer::Parameter, "PARAMETER BUFFER", 20, 0x100000},
    };
    for (const auto& c : cases) {
        const std::uint8_t* marker = PayloadMarker(c.Buffer);
        EXPECT_EQ(marker[-1], c.HeaderLength) << c.Marker;
        EXPECT_EQ(Text(marker, std::strlen(c.Marker)), c.Marker);
        // The capacity follows the last marker character directly, with no zero byte between them,
        // and is stored low byte first.
        EXPECT_EQ(ReadLe32(marker + std::strlen(c.Marker)), c.Capacity) << c.Marker;
        // Content is found through the buffer's own header-length byte.
        EXPECT_EQ(PayloadContent(c.Buffer), marker + c.HeaderLength) << c.Marker;
        const auto content = PayloadContentBytes(c.Buffer);
        EXPECT_EQ(content.size(), c.Capacity);
        EXPECT_EQ(std::count(content.begin(), content.end(), 0), static_cast<std::ptrdiff_t>(c.Capacity));
    }
    // Each buffer follows the previous one's last content byte directly.
    EXPECT_EQ(PayloadMarker(EPayloadBuffer::Yfs2) - 1, PayloadContent(EPayloadBuffer::Yfs1) + 0x110000);
    EXPECT_EQ(PayloadMarker(EPayloadBuffer::Yfs3) - 1, PayloadContent(EPayloadBuffer::Yfs2) + 0x110000);

    const auto& cvt = PayloadImage.CvtGroup;
    EXPECT_EQ(ReadLe32(cvt.LeadingCapacityWord.data()), 0x110000u);
    EXPECT_EQ(Text(PayloadContent(EPayloadBuffer::Cvt) + 0x110000, 16), std::string("CVT FILE BUFFER\x90"));
    const std::uint8_t* yfsEnd = PayloadContent(EPayloadBuffer::Yfs3) + 0x110000;
    // 16 + 17 + 17 characters and one zero byte make 51. The zero is appended by hand because a
    // std::string built from a literal stops before the terminator.
    EXPECT_EQ(Text(yfsEnd, 51), std::string("YFS3 FILE BUFFERYFS3 FILE BUFFER2YFS3 FILE BUFFER3") + '\0');
    const std::uint8_t* parEnd = PayloadContent(EPayloadBuffer::Parameter) + 0x100000;
    EXPECT_EQ(Text(parEnd, 19), "PARAMETER BUFFER\x90\x90\x90");
    EXPECT_EQ(ReadLe32(PayloadImage.ParameterGroup.LeadingCapacityWord.data()), 0x100000u);

    EXPECT_EQ(Text(PayloadImage.ProgramVersionText.data(), 7), std::string("v5.04f") + '\0');
    EXPECT_EQ(Text(PayloadImage.ProgramDateText.data(), 11), std::string("2005/07/28") + '\0');
    EXPECT_EQ(ReadLe32(PayloadImage.DefaultParameterLineCountWord.data()), 59u);
    EXPECT_STREQ(PayloadImage.DefaultParameterLineTable[58], DefaultParameterLines[58].data());
}

// The buffers of this process hold only zeros, so there is no parameter text and loading falls
// back to the built-in lines with their two model rows.
TEST(PayloadImage, UnpackagedProcessUsesBuiltInLines)
{
    EXPECT_FALSE(ParameterBufferText().has_value());
    EXPECT_EQ(LoadParameters().AvailableModelNames.size(), 2u);
}

TEST(ParameterText, ZeroTerminatedWithinTheLimit)
{
    std::vector<std::uint8_t> content(64, 0);
    EXPECT_FALSE(ParameterTextOf(content).has_value());
    content[1] = 'x';  // later bytes do not matter when the first is zero
    EXPECT_FALSE(ParameterTextOf(content).has_value());
    std::memcpy(content.data(), "[Main]", 6);
    ASSERT_TRUE(ParameterTextOf(content).has_value());
    // The copy also overwrote the 'x' at index 1, and the first zero now stands at index 6, so the
    // text is 6 bytes long.
    EXPECT_EQ(ParameterTextOf(content)->size(), 6u);

    std::vector<std::uint8_t> full(0x100000, 'A');  // no zero byte anywhere
    ASSERT_TRUE(ParameterTextOf(full).has_value());
    // Without a zero byte the text ends with the buffer, so a completely filled one is still
    // valid.
    EXPECT_EQ(ParameterTextOf(full)->size(), 1'048'576u);
}

}  // namespace
}  // namespace yfs
