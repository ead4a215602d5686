// SPDX-License-Identifier: MIT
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
    // The updater's file load stops with "GetYFSLength" when the file yields no image: a header
    // it does not know, a YFS3 header with no banks, or a CVT file with no data.
    const bool noImage = parsed.Cvt ? parsed.YfsLength <= CvtOverhead : parsed.YfsLength == 0;
    if (noImage) {
        const std::string problem = parsed.Cvt ? DescribeCvtProblem(buffer) : DescribeContainerProblem(buffer);
        parsed.Error = std::string("GetYFSLength gives no image (") +
                       (!problem.empty() ? problem : parsed.Cvt ? "the CVT file holds no data" : "bank count times stride is 0") +
                       "); the updater refuses the file with \"GetYFSLength\"";
        return parsed;
    }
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
