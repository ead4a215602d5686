// SPDX-License-Identifier: MIT
#pragma once
// UTF-8, the program's own text, and UTF-16, what the Windows wide-character calls take. Only the
// Windows layers use these (the implementation is platform/windows/wide_text.cpp).

#include <string>

namespace yfs::platform {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace yfs::platform
