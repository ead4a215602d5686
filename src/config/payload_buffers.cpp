// SPDX-License-Identifier: MIT
#include "config/payload_buffers.h"

#include <algorithm>

namespace yfs {

// Gets from a marker to its buffer's content and cuts the parameter text out of such content.
const std::uint8_t* PayloadContent(const std::uint8_t* marker)
{
    const std::uint8_t* m = LaunderPayloadPointer(marker);
    return m + m[-1];
}

std::optional<std::span<const std::uint8_t>> ParameterTextOf(std::span<const std::uint8_t> content)
{
    // The empty test has to come first, because an empty span has no content[0] to read.
    if (content.empty() || content[0] == 0) return std::nullopt;
    auto end = std::find(content.begin(), content.end(), std::uint8_t{0});
    return content.first(static_cast<std::size_t>(end - content.begin()));
}

}  // namespace yfs
