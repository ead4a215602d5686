// SPDX-License-Identifier: MIT
#pragma once
// Finding the payload buffers in an updater executable file, for the packaging step and for
// reading what a packaged updater will start with. A buffer is found where its marker stands as a
// buffer header: the header-length byte right before the marker and the capacity word right
// after it. Marker texts also stand elsewhere (as end markers, as prefixes of one another, as
// text in the program); only a full header counts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "config/payload_layout.h"

namespace yfs {

struct SLocatedBuffer {
    std::size_t MarkerOffset = 0;
    std::size_t ContentOffset = 0;
    std::uint32_t Capacity = 0;
};

struct SLocatedPayload {
    std::array<SLocatedBuffer, PayloadBufferLayouts.size()> Buffers;
    const SLocatedBuffer& operator[](EPayloadBuffer b) const { return Buffers[static_cast<std::size_t>(b)]; }
};

// Every buffer located exactly once, or a text saying which header is missing or found more
// than once.
struct SLocateResult {
    std::optional<SLocatedPayload> Payload;
    std::string Error;
};

SLocateResult LocatePayloadBuffers(std::span<const std::uint8_t> file);

// The parameter text of a located parameter buffer: limited by the group's leading capacity word
// and by the end of the file.
std::optional<std::span<const std::uint8_t>> LocatedParameterText(std::span<const std::uint8_t> file,
                                                                   const SLocatedPayload& payload);

}  // namespace yfs
