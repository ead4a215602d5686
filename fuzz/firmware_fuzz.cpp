// Feeds arbitrary bytes to the container and CVT parsers, both as a payload buffer and as a
// file, and runs the identity readers over whatever they unpack.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "firmware/cvt_image.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_identity.h"
#include "firmware/yfs_container.h"

namespace {

// Images above this are skipped, so the fuzzer spends its time on parsing, not on allocating.
constexpr std::uint32_t MaxImage = 16u << 20;

void ReadIdentity(std::span<const std::uint8_t> image, const yfs::SYFSParameter& record)
{
    (void)yfs::GetFirmwareModelName(image);
    (void)yfs::GetFirmwareVersion(image, record.AtapiFlashType);
    (void)yfs::GetFirmwareVendorInfo(image, record.AtapiFlashType);
    (void)yfs::GetFirmwareHardwareId(image);
    (void)yfs::CheckFirmwareData(image, record, true, true, {"YOVA    DVD-RW YD-1608  "});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> buffer(data, size);
    const std::uint32_t length = yfs::GetYFSLength(buffer);
    (void)yfs::DescribeContainerProblem(buffer);
    if (length <= MaxImage) {
        // The exact size the loaders allocate: a CVT buffer needs its data length, a container
        // its image length.
        const std::size_t imageSize = yfs::IsCvtImage(buffer) ? (length >= 40 ? length - 40 : 0) : length;
        std::vector<std::uint8_t> image(imageSize, 0);
        yfs::SYFSParameter record;
        if (yfs::ParseFirmwareImage(buffer, record, image)) ReadIdentity(image, record);
    }
    if (length <= MaxImage) {
        const yfs::SParsedFirmware file = yfs::ParseFirmwareFile(buffer);
        if (file.Error.empty()) ReadIdentity(file.Image, file.Record);
    }
    ReadIdentity(buffer, {});
    return 0;
}
