// A provider library with only one of the two ASPI entry points.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::uint32_t GetASPI32SupportInfo()
{
    return 0x0101;
}
