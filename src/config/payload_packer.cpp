// SPDX-License-Identifier: MIT
#include "config/payload_packer.h"

#include <algorithm>

#include "config/payload_locator.h"

namespace yfs {

// Fills the payload buffers of an executable in place, without changing its size. It locates every
// buffer, then checks every length, and only then writes, so an error return leaves the bytes
// untouched. Contents, layouts and located buffers are matched by index.
std::string PackPayload(std::vector<std::uint8_t>& executable, const TPayloadContents& contents)
{
    const SLocateResult located = LocatePayloadBuffers(executable);
    if (!located.Payload) return located.Error;

    for (std::size_t i = 0; i < contents.size(); ++i) {
        const auto& content = contents[i];
        const auto& layout = PayloadBufferLayouts[i];
        if (content && content->size() > layout.Capacity)
            return "the content for \"" + std::string(layout.Marker) + "\" is " + std::to_string(content->size()) +
                   " bytes, more than the buffer's capacity of " + std::to_string(layout.Capacity) + " bytes";
    }
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // An absent content leaves its buffer as it was, while a present but empty one zeroes it.
        if (!contents[i]) continue;
        const SLocatedBuffer& buffer = located.Payload->Buffers[i];
        auto start = executable.begin() + static_cast<std::ptrdiff_t>(buffer.ContentOffset);
        auto written = std::copy(contents[i]->begin(), contents[i]->end(), start);
        // Clears the rest of the buffer, so no tail of a longer earlier content stays behind the
        // new one.
        std::fill(written, start + buffer.Capacity, std::uint8_t{0});
    }
    return {};
}

}  // namespace yfs
