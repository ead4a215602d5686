#include "firmware/firmware_file.h"

#include "firmware/cvt_image.h"
#include "firmware/yfs_container.h"

namespace yfs {

SParsedFirmware ParseFirmwareFile(std::span<const std::uint8_t> file)
{
    SParsedFirmware parsed;
    parsed.Cvt = IsCvtFile(file);
    const std::vector<std::uint8_t> prefixed = parsed.Cvt ? MakeLengthPrefixedCvt(file) : std::vector<std::uint8_t>{};
    const std::span<const std::uint8_t> buffer = parsed.Cvt ? std::span<const std::uint8_t>(prefixed) : file;
    parsed.YfsLength = GetYFSLength(buffer);
    if (parsed.Cvt) {
        parsed.Error = DescribeCvtProblem(buffer);
        if (!parsed.Error.empty()) return parsed;
        parsed.Image.assign(parsed.YfsLength - CvtOverhead, 0);
    } else {
        parsed.Error = DescribeContainerProblem(buffer);
        if (!parsed.Error.empty()) return parsed;
        parsed.Image.assign(parsed.YfsLength, 0);
    }
    if (!ParseFirmwareImage(buffer, parsed.Record, parsed.Image)) parsed.Error = "the parser refused the file";
    return parsed;
}

}  // namespace yfs
