// SPDX-License-Identifier: MIT
#include "config/payload_locator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/bytes.h"
#include "config/payload_buffers.h"

namespace yfs {

namespace {

// Finds the payload buffers in an executable held as bytes and notes their offsets. Each layout
// entry gets its own scan of the whole file, which gathers every full header for that marker; the
// first marker without exactly one header ends the search with an error text. The offsets found
// then lead to the parameter text, cut by the same function the running updater uses.
std::vector<SLocatedBuffer> FindBufferHeaders(std::span<const std::uint8_t> file, const SPayloadBufferLayout& layout)
{
    std::vector<SLocatedBuffer> found;
    const std::string_view marker = layout.Marker;
    const std::uint8_t headerLength = HeaderLength(marker);
    // memchr and memcmp: the buffers are megabytes of zeros, which these skip at memory speed.
    const std::uint8_t* const begin = file.data();
    const std::uint8_t* const end = begin + file.size();
    const std::uint8_t* at = begin;
    // A whole marker must still fit, which keeps the memchr length at 1 or more: 20 bytes left and
    // a 16-byte marker give 5 possible starts.
    while (static_cast<std::size_t>(end - at) >= marker.size()) {
        const void* first = std::memchr(at, marker[0], static_cast<std::size_t>(end - at) - marker.size() + 1);
        if (first == nullptr) break;
        at = static_cast<const std::uint8_t*>(first);
        const auto offset = static_cast<std::size_t>(at - begin);
        // Moves on before the tests, so a failed match cannot be found again forever.
        ++at;
        if (std::memcmp(begin + offset, marker.data(), marker.size()) != 0) continue;
        const std::size_t content = offset + headerLength;
        // The order matters: each bound is checked before the read or subtraction that relies on
        // it. "YFS3 FILE BUFFER" also matches the start of "YFS3 FILE BUFFER2", but the header
        // byte there is 21, not 20.
        const bool header = offset >= 1 && file[offset - 1] == headerLength && content <= file.size() &&
                            ReadLe32(&file[content - 4]) == layout.Capacity &&
                            file.size() - content >= layout.Capacity;
        if (header) found.push_back({offset, content, layout.Capacity});
    }
    return found;
}

}  // namespace

SLocateResult LocatePayloadBuffers(std::span<const std::uint8_t> file)
{
    SLocatedPayload payload;
    for (std::size_t i = 0; i < PayloadBufferLayouts.size(); ++i) {
        const auto& layout = PayloadBufferLayouts[i];
        const auto found = FindBufferHeaders(file, layout);
        const std::string name = "\"" + std::string(layout.Marker) + "\"";
        if (found.empty()) return {std::nullopt, "no buffer header for " + name + " in the executable"};
        if (found.size() > 1)
            return {std::nullopt, "the buffer header for " + name + " stands " + std::to_string(found.size()) +
                                      " times in the executable"};
        // Slot i belongs to layout entry i, whose order is that of the enum values operator[]
        // indexes with.
        payload.Buffers[i] = found.front();
    }
    return {payload, {}};
}

std::optional<std::span<const std::uint8_t>> LocatedParameterText(std::span<const std::uint8_t> file,
                                                                   const SLocatedPayload& payload)
{
    const SLocatedBuffer& buffer = payload[EPayloadBuffer::Parameter];
    // The group's leading capacity word stands right before the buffer's header-length byte.
    std::size_t limit = buffer.Capacity;
    // Five bytes back: 4 for the word and 1 for the header-length byte. A marker nearer to the
    // file's start keeps the buffer's own capacity as the limit.
    if (buffer.MarkerOffset >= 5) limit = ReadLe32(&file[buffer.MarkerOffset - 5]);
    limit = std::min(limit, file.size() - buffer.ContentOffset);
    return ParameterTextOf(file.subspan(buffer.ContentOffset, limit));
}

}  // namespace yfs
