#include "firmware/cvt_image.h"

#include <algorithm>

#include "config/bytes.h"

namespace yfs {

bool IsCvtFile(std::span<const std::uint8_t> file)
{
    return file.size() >= CvtSignature.size() &&
           std::equal(CvtSignature.begin(), CvtSignature.end(), file.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::vector<std::uint8_t> MakeLengthPrefixedCvt(std::span<const std::uint8_t> file)
{
    std::vector<std::uint8_t> buffer(4 + file.size());
    WriteBe32(buffer.data(), static_cast<std::uint32_t>(file.size()));
    std::copy(file.begin(), file.end(), buffer.begin() + 4);
    return buffer;
}

}  // namespace yfs
