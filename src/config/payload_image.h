// SPDX-License-Identifier: MIT
#pragma once
// The payload buffers of the updater executable as they stand in its initialised data: three
// groups back to back, then the built-in defaults. Only the updater links this; the packaging
// step finds the buffers by their headers in the executable file and fills them in place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "config/default_parameters.h"
#include "config/parameters.h"
#include "config/payload_layout.h"

namespace yfs {

template <std::size_t N>
using TBytes = std::array<std::uint8_t, N>;

template <std::size_t MarkerLength, std::uint32_t Capacity>
struct SPayloadBufferImage {
    std::uint8_t HeaderLength;
    TBytes<MarkerLength> Marker;
    TBytes<4> CapacityWord;
    TBytes<Capacity> Content;
};

struct SCvtGroupImage {
    TBytes<4> LeadingCapacityWord;
    SPayloadBufferImage<CvtMarker.size(), CvtBufferCapacity> Cvt;
    TBytes<CvtMarker.size()> EndMarker;
    TBytes<CvtGroupPad> Pad;
};

struct SYfsGroupImage {
    TBytes<4> LeadingCapacityWord;
    SPayloadBufferImage<Yfs1Marker.size(), YfsBufferCapacity> Yfs1;
    SPayloadBufferImage<Yfs2Marker.size(), YfsBufferCapacity> Yfs2;
    SPayloadBufferImage<Yfs3Marker.size(), YfsBufferCapacity> Yfs3;
    TBytes<Yfs1Marker.size() + Yfs2Marker.size() + Yfs3Marker.size()> EndMarkers;
    std::uint8_t EndZero;
};

struct SParameterGroupImage {
    TBytes<4> LeadingCapacityWord;
    SPayloadBufferImage<ParameterMarker.size(), ParameterBufferCapacity> Parameter;
    TBytes<ParameterMarker.size()> EndMarker;
    TBytes<ParameterGroupPad> Pad;
};

struct SPayloadImage {
    SCvtGroupImage CvtGroup;
    SYfsGroupImage YfsGroup;
    SParameterGroupImage ParameterGroup;
    // Built-in defaults: version and date as zero-terminated texts, the line count, the lines.
    TBytes<ProgramVersion.size() + 1> ProgramVersionText;
    TBytes<ProgramDate.size() + 1> ProgramDateText;
    TBytes<4> DefaultParameterLineCountWord;
    std::array<const char*, DefaultParameterLineCount> DefaultParameterLineTable;
};

// At least 4-byte aligned: the pointer table sees to it (an alignas below the natural alignment
// is an error for clang).
static_assert(alignof(SPayloadImage) >= 4);
static_assert(sizeof(SCvtGroupImage) == CvtGroupSize);
static_assert(sizeof(SYfsGroupImage) == YfsGroupSize);
static_assert(sizeof(SParameterGroupImage) == ParameterGroupSize);

// The one payload image of the process.
extern SPayloadImage PayloadImage;

// The first character of the marker of one of this process's buffers.
const std::uint8_t* PayloadMarker(EPayloadBuffer buffer);
const std::uint8_t* PayloadContent(EPayloadBuffer buffer);

// The content of one of this process's buffers, as long as its capacity word states.
std::span<const std::uint8_t> PayloadContentBytes(EPayloadBuffer buffer);

// This process's parameter text, scanned at most as far as the parameter group's leading
// capacity word allows; no text when the buffer is unfilled.
std::optional<std::span<const std::uint8_t>> ParameterBufferText();

// The settings of this process: from its parameter buffer, or from the built-in lines when the
// buffer is unfilled.
SParameter LoadParameters();

}  // namespace yfs
