// SPDX-License-Identifier: MIT
// A provider library with only one of the two ASPI entry points.
#include <cstdint>

#if defined(_WIN32)
#define YFS_PROVIDER_ENTRY extern "C" __declspec(dllexport)
#else
#define YFS_PROVIDER_ENTRY extern "C" __attribute__((visibility("default")))
#endif

YFS_PROVIDER_ENTRY std::uint32_t GetASPI32SupportInfo()
{
    return 0x0101;
}
