#include "config/payload_locator.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "config/bytes.h"
#include "config/payload_buffers.h"

namespace yfs {

namespace {

std::vector<SLocatedBuffer> FindBufferHeaders(std::span<const std::uint8_t> file, const SPayloadBufferLayout& layout)
{
    std::vector<SLocatedBuffer> found;
    const auto* markerBegin = reinterpret_cast<const std::uint8_t*>(layout.Marker.data());
    const std::boyer_moore_horspool_searcher searcher(markerBegin, markerBegin + layout.Marker.size());
    const std::uint8_t headerLength = HeaderLength(layout.Marker);
    auto at = file.begin();
    while (true) {
        at = std::search(at, file.end(), searcher);
        if (at == file.end()) break;
        const auto marker = static_cast<std::size_t>(at - file.begin());
        const std::size_t content = marker + headerLength;
        const bool header = marker >= 1 && file[marker - 1] == headerLength && content <= file.size() &&
                            ReadLe32(&file[content - 4]) == layout.Capacity &&
                            file.size() - content >= layout.Capacity;
        if (header) found.push_back({marker, content, layout.Capacity});
        ++at;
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
    if (buffer.MarkerOffset >= 5) limit = ReadLe32(&file[buffer.MarkerOffset - 5]);
    limit = std::min(limit, file.size() - buffer.ContentOffset);
    return ParameterTextOf(file.subspan(buffer.ContentOffset, limit));
}

}  // namespace yfs
