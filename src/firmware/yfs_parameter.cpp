// SPDX-License-Identifier: MIT
#include "firmware/yfs_parameter.h"

#include <array>

namespace yfs {

// Maps flash type codes to names by table index, with a bounds check first; the two tables differ,
// so code 3 is "ALI2 Type" here but "MTK2 Type" for ATAPI.
std::string_view IdeFlashTypeName(std::uint8_t code)
{
    static constexpr std::array<std::string_view, 5> names{"Not support", "MTK Type", "ALI Type", "ALI2 Type",
                                                           "MTK2 Type"};
    return code < names.size() ? names[code] : std::string_view{};
}

std::string_view AtapiFlashTypeName(std::uint8_t code)
{
    // The order must follow EAtapiFlashType: AtapiMtk4 is 5, and so is its index.
    static constexpr std::array<std::string_view, 8> names{"Not support", "MTK Type",  "ALI Type",  "MTK2 Type",
                                                           "MTK3 Type",   "MTK4 Type", "MTK5 Type", "MTK6 Type"};
    return code < names.size() ? names[code] : std::string_view{};
}

}  // namespace yfs
