// SPDX-License-Identifier: MIT
#include "firmware/revision_order.h"

namespace yfs {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

ERevisionOrder CompareRevisions(std::string_view drive, std::string_view firmware)
{
    if (drive.empty() || firmware.empty() || drive.size() != firmware.size()) return ERevisionOrder::Unknown;
    ERevisionOrder order = ERevisionOrder::Same;
    for (std::size_t i = 0; i < drive.size(); ++i) {
        const char d = drive[i], f = firmware[i];
        if (IsDigit(d) != IsDigit(f)) return ERevisionOrder::Unknown;
        if (d == f) continue;
        if (!IsDigit(d)) return ERevisionOrder::Unknown;
        // Only the first differing digit orders; the rest must still have the same shape.
        if (order == ERevisionOrder::Same) order = d > f ? ERevisionOrder::Newer : ERevisionOrder::Older;
    }
    return order;
}

}  // namespace yfs
