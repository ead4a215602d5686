// SPDX-License-Identifier: MIT
#pragma once
// The byte layout of the payload buffers: the contract between the updater executable and the
// packaging step that fills the buffers in the executable file.
//
// Every buffer is: header-length byte (marker length + 4), the marker text without a terminating
// zero, a 32-bit little-endian capacity word, then `capacity` content bytes. Buffers sit in three
// groups (CVT, YFS3, parameter); each group opens with one extra copy of the capacity word and
// closes with an end marker and pad bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yfs {

enum class EPayloadBuffer { Cvt, Yfs1, Yfs2, Yfs3, Parameter };

struct SPayloadBufferLayout {
    EPayloadBuffer Buffer;
    std::string_view Marker;
    std::uint32_t Capacity;
    std::string_view Option;  // the maker's tool option that fills it
};

inline constexpr std::uint32_t CvtBufferCapacity = 0x110000;
inline constexpr std::uint32_t YfsBufferCapacity = 0x110000;
inline constexpr std::uint32_t ParameterBufferCapacity = 0x100000;

inline constexpr std::string_view CvtMarker = "CVT FILE BUFFER";
inline constexpr std::string_view Yfs1Marker = "YFS3 FILE BUFFER";
inline constexpr std::string_view Yfs2Marker = "YFS3 FILE BUFFER2";
inline constexpr std::string_view Yfs3Marker = "YFS3 FILE BUFFER3";
inline constexpr std::string_view ParameterMarker = "PARAMETER BUFFER";

inline constexpr std::array<SPayloadBufferLayout, 5> PayloadBufferLayouts{{
    {EPayloadBuffer::Cvt, CvtMarker, CvtBufferCapacity, "cvt"},
    {EPayloadBuffer::Yfs1, Yfs1Marker, YfsBufferCapacity, "yfs1"},
    {EPayloadBuffer::Yfs2, Yfs2Marker, YfsBufferCapacity, "yfs2"},
    {EPayloadBuffer::Yfs3, Yfs3Marker, YfsBufferCapacity, "yfs3"},
    {EPayloadBuffer::Parameter, ParameterMarker, ParameterBufferCapacity, "params"},
}};

constexpr const SPayloadBufferLayout& PayloadBufferLayout(EPayloadBuffer buffer)
{
    return PayloadBufferLayouts[static_cast<std::size_t>(buffer)];
}

// Header length byte: the marker's length plus the 4 bytes of the capacity word.
constexpr std::uint8_t HeaderLength(std::string_view marker)
{
    return static_cast<std::uint8_t>(marker.size() + 4);
}

// Whole size of one buffer: header-length byte, marker, capacity word, content.
constexpr std::size_t BufferSize(std::string_view marker, std::uint32_t capacity)
{
    return 1 + marker.size() + 4 + capacity;
}

inline constexpr std::size_t CvtGroupPad = 1;        // 0x90
inline constexpr std::size_t ParameterGroupPad = 3;  // 0x90 each
inline constexpr std::uint8_t GroupPadByte = 0x90;

inline constexpr std::size_t CvtGroupSize =
    4 + BufferSize(CvtMarker, CvtBufferCapacity) + CvtMarker.size() + CvtGroupPad;
inline constexpr std::size_t YfsGroupSize = 4 + BufferSize(Yfs1Marker, YfsBufferCapacity) +
                                            BufferSize(Yfs2Marker, YfsBufferCapacity) +
                                            BufferSize(Yfs3Marker, YfsBufferCapacity) +
                                            Yfs1Marker.size() + Yfs2Marker.size() + Yfs3Marker.size() + 1;
inline constexpr std::size_t ParameterGroupSize =
    4 + BufferSize(ParameterMarker, ParameterBufferCapacity) + ParameterMarker.size() + ParameterGroupPad;

static_assert(CvtGroupSize == 1'114'152);
static_assert(YfsGroupSize == 3'342'456);
static_assert(ParameterGroupSize == 1'048'620);

}  // namespace yfs
