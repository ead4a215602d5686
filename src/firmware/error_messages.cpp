// SPDX-License-Identifier: MIT
#include "firmware/error_messages.h"

namespace yfs {

// Holds the failure texts shared by the whole process and overwrites all of them on each
// selection.
std::array<std::string_view, ErrorMessageCount> ErrorMessages{};

void SelectErrorMessages(bool silent)
{
    for (std::size_t i = 0; i < ErrorMessageCount; ++i) ErrorMessages[i] = silent ? std::string_view{} : DefaultErrorMessages[i];
}

}  // namespace yfs
