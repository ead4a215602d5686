// SPDX-License-Identifier: MIT
#include "config/payload_image.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "config/bytes.h"
#include "config/payload_buffers.h"

namespace yfs {

namespace {

// Builds the payload image at compile time and reads it back at run time. The constexpr helpers
// turn markers, capacities and pad values into the image's byte arrays. The readers go from an
// enum value to a marker, from there to the content and, for the parameter buffer, on to the text
// the settings are loaded from. They read through laundered pointers, because the bytes in the
// running executable can differ from the initialiser the compiler saw.
template <std::size_t N>
constexpr TBytes<N> TextBytes(std::string_view text)
{
    TBytes<N> bytes{};
    // Longer text is cut at N and shorter text leaves zeros behind it. The version and date pass
    // their size plus 1 as N, which gives them their terminating zero.
    for (std::size_t i = 0; i < text.size() && i < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

template <std::size_t N>
constexpr TBytes<N> TextBytes(std::string_view a, std::string_view b, std::string_view c)
{
    TBytes<N> bytes{};
    std::size_t at = 0;
    // The parts follow each other without separators, and N must cover them all: the three YFS3
    // markers need 16 + 17 + 17 = 50 bytes. In a constant expression a smaller N does not compile.
    for (std::string_view part : {a, b, c})
        for (char ch : part) bytes[at++] = static_cast<std::uint8_t>(ch);
    return bytes;
}

template <std::size_t N>
constexpr TBytes<N> Filled(std::uint8_t value)
{
    TBytes<N> bytes{};
    for (auto& b : bytes) b = value;
    return bytes;
}

constexpr TBytes<4> Le32(std::uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 0x110000 becomes 00 00 11 00.
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

template <std::size_t... I>
constexpr std::array<const char*, sizeof...(I)> LineTable(std::index_sequence<I...>)
{
    // One pointer per built-in line, in order. Lengths are not kept, and the characters themselves
    // lie outside the image.
    return {DefaultParameterLines[I].data()...};
}

}  // namespace

// Constant-initialised and writable, so it lands in the initialised data of the executable with
// every content byte present in the file. It is never written at run time.
[[gnu::used]] constinit SPayloadImage PayloadImage{
    .CvtGroup{
        .LeadingCapacityWord = Le32(CvtBufferCapacity),
        .Cvt{HeaderLength(CvtMarker), TextBytes<CvtMarker.size()>(CvtMarker), Le32(CvtBufferCapacity), {}},
        .EndMarker = TextBytes<CvtMarker.size()>(CvtMarker),
        .Pad = Filled<CvtGroupPad>(GroupPadByte),
    },
    .YfsGroup{
        .LeadingCapacityWord = Le32(YfsBufferCapacity),
        .Yfs1{HeaderLength(Yfs1Marker), TextBytes<Yfs1Marker.size()>(Yfs1Marker), Le32(YfsBufferCapacity), {}},
        .Yfs2{HeaderLength(Yfs2Marker), TextBytes<Yfs2Marker.size()>(Yfs2Marker), Le32(YfsBufferCapacity), {}},
        .Yfs3{HeaderLength(Yfs3Marker), TextBytes<Yfs3Marker.size()>(Yfs3Marker), Le32(YfsBufferCapacity), {}},
        .EndMarkers = TextBytes<Yfs1Marker.size() + Yfs2Marker.size() + Yfs3Marker.size()>(Yfs1Marker, Yfs2Marker,
                                                                                          Yfs3Marker),
        .EndZero = 0,
    },
    .ParameterGroup{
        .LeadingCapacityWord = Le32(ParameterBufferCapacity),
        .Parameter{HeaderLength(ParameterMarker), TextBytes<ParameterMarker.size()>(ParameterMarker),
                   Le32(ParameterBufferCapacity), {}},
        .EndMarker = TextBytes<ParameterMarker.size()>(ParameterMarker),
        .Pad = Filled<ParameterGroupPad>(GroupPadByte),
    },
    .ProgramVersionText = TextBytes<ProgramVersion.size() + 1>(ProgramVersion),
    .ProgramDateText = TextBytes<ProgramDate.size() + 1>(ProgramDate),
    .DefaultParameterLineCountWord = Le32(DefaultParameterLineCount),
    .DefaultParameterLineTable = LineTable(std::make_index_sequence<DefaultParameterLineCount>{}),
};

const std::uint8_t* PayloadMarker(EPayloadBuffer buffer)
{
    switch (buffer) {
    case EPayloadBuffer::Cvt: return PayloadImage.CvtGroup.Cvt.Marker.data();
    case EPayloadBuffer::Yfs1: return PayloadImage.YfsGroup.Yfs1.Marker.data();
    case EPayloadBuffer::Yfs2: return PayloadImage.YfsGroup.Yfs2.Marker.data();
    case EPayloadBuffer::Yfs3: return PayloadImage.YfsGroup.Yfs3.Marker.data();
    case EPayloadBuffer::Parameter: return PayloadImage.ParameterGroup.Parameter.Marker.data();
    }
    // Reached only by a value that is no enumerator. The switch has no default label, so a
    // compiler can warn when a new enumerator is left out.
    return nullptr;
}

const std::uint8_t* PayloadContent(EPayloadBuffer buffer)
{
    // The argument is a pointer, so this calls the overload that steps over the header, not
    // itself.
    return PayloadContent(PayloadMarker(buffer));
}

std::span<const std::uint8_t> PayloadContentBytes(EPayloadBuffer buffer)
{
    const std::uint8_t* content = PayloadContent(buffer);
    // The capacity word is the last header field, so it ends right where the content begins. The
    // span's length is the stored word, not the compile-time constant.
    return {content, ReadLe32(content - 4)};
}

std::optional<std::span<const std::uint8_t>> ParameterBufferText()
{
    // Laundered here because the leading capacity word is read straight from this pointer, before
    // PayloadContent does its own laundering.
    const std::uint8_t* marker = LaunderPayloadPointer(PayloadMarker(EPayloadBuffer::Parameter));
    // The group's leading capacity word stands right before the buffer's header-length byte.
    const std::uint32_t limit = ReadLe32(marker - 1 - 4);
    return ParameterTextOf({PayloadContent(marker), limit});
}

SParameter LoadParameters()
{
    const auto text = ParameterBufferText();
    // The null pointer is what makes the loader take the built-in lines.
    return text ? LoadParametersFromText(text->data(), text->size()) : LoadParametersFromText(nullptr, 0);
}

}  // namespace yfs
