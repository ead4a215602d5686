// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the container and CVT parsers, both as a payload buffer and as a
// file, and runs the identity readers over whatever they unpack. Images of every length up to
// the parser's cap are unpacked, into buffers of the exact size, larger or one byte short; the
// last input byte picks which.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "firmware/cvt_image.h"
#include "firmware/firmware_load.h"
#include "firmware/firmware_identity.h"
#include "firmware/yfs_container.h"

namespace {

void ReadIdentity(std::span<const std::uint8_t> image, const yfs::SYFSParameter& record)
{
    (void)yfs::GetFirmwareModelName(image);
    (void)yfs::GetFirmwareVersion(image, record.AtapiFlashType);
    (void)yfs::GetFirmwareVendorInfo(image, record.AtapiFlashType);
    (void)yfs::GetFirmwareHardwareId(image);
    (void)yfs::CheckFirmwareData(image, record, true, true, {"YOVA    DVD-RW YD-1608  "});
}

// The size the loaders allocate: a CVT buffer needs its data length, a container its image length.
std::size_t ExactSize(std::span<const std::uint8_t> buffer, std::uint32_t length)
{
    if (!yfs::IsCvtImage(buffer)) return length;
    return length >= yfs::CvtOverhead ? length - yfs::CvtOverhead : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> buffer(data, size);
    const std::uint32_t length = yfs::GetYFSLength(buffer);
    // As the loaders do: nothing is allocated for a buffer the parser would refuse, so the cap
    // holds for every image that is unpacked.
    if (yfs::DescribeContainerProblem(buffer).empty() && length <= yfs::MaxImageLength + yfs::CvtOverhead) {
        const std::size_t exact = ExactSize(buffer, length);
        const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
        const bool shortByOne = pick % 4 == 2 && exact > 0;
        std::size_t imageSize = exact;
        if (pick % 4 == 1) imageSize = exact + 1 + pick;
        if (pick % 4 == 3) imageSize = exact + 4096;
        if (shortByOne) imageSize = exact - 1;
        // A heap block of exactly this size, so a write past it is caught.
        std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[imageSize ? imageSize : 1]());
        yfs::SYFSParameter record;
        const bool parsed = yfs::ParseFirmwareImage(buffer, record, std::span<std::uint8_t>(image.get(), imageSize));
        // A buffer smaller than the image must be refused, not filled in part.
        if (parsed && shortByOne) __builtin_trap();
        if (parsed) ReadIdentity(std::span<const std::uint8_t>(image.get(), exact), record);
    }
    const yfs::SFirmwareLoad file = yfs::LoadFirmwareFile(buffer);
    if (file.Loaded()) ReadIdentity(file.Image, file.Record);
    ReadIdentity(buffer, {});
    return 0;
}
