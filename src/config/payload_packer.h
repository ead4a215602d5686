// SPDX-License-Identifier: MIT
#pragma once
// The packaging step: writes content into the payload buffers of an updater executable image.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/payload_layout.h"

namespace yfs {

// Content for each buffer, by EPayloadBuffer order; a buffer without content is left as it is.
using TPayloadContents = std::array<std::optional<std::vector<std::uint8_t>>, PayloadBufferLayouts.size()>;

// Writes each given content at the start of its buffer and zeroes the rest of that buffer, so
// packing the same content twice gives the same bytes. Returns an error text, empty on success;
// on failure `executable` is left unchanged.
std::string PackPayload(std::vector<std::uint8_t>& executable, const TPayloadContents& contents);

}  // namespace yfs
