// SPDX-License-Identifier: MIT
#pragma once
// Reading the payload buffers: a buffer's content is reached from its marker through the
// header-length byte that stands right before the marker, never through a fixed offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "config/payload_layout.h"

namespace yfs {

// Hides where a pointer came from, so the compiler cannot reason about the bytes behind it: the
// content of the payload buffers is zero as built but is changed in the executable file later.
inline const std::uint8_t* LaunderPayloadPointer(const std::uint8_t* p)
{
    asm volatile("" : "+r"(p));
    return p;
}

// The address of a buffer's content: the marker's first character plus the header-length byte.
const std::uint8_t* PayloadContent(const std::uint8_t* marker);

// The parameter text found in a parameter buffer's content: no text when the first byte is zero,
// otherwise the bytes up to the first zero byte, or the whole span when it holds none. The span
// is the content limited to the group's leading capacity word.
std::optional<std::span<const std::uint8_t>> ParameterTextOf(std::span<const std::uint8_t> content);

}  // namespace yfs
