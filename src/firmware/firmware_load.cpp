// SPDX-License-Identifier: MIT
#include "firmware/firmware_load.h"

#include "firmware/cvt_image.h"
#include "firmware/yfs_container.h"

namespace yfs {

namespace {

constexpr const char* NoCvtData = "the CVT file holds no firmware data";

// Why a container that was read yields no image, in plain words: cut short, or what its header
// gets wrong (`detail`, what DescribeContainerProblem says of it).
std::string ContainerProblem(std::span<const std::uint8_t> buffer, const std::string& detail)
{
    const std::uint64_t announced = AnnouncedContainerLength(buffer);
    if (announced > buffer.size())
        return "it is cut short at byte " + std::to_string(buffer.size()) + " of " + std::to_string(announced);
    return detail;
}

SFirmwareLoad Refuse(SFirmwareLoad load, EFirmwareLoadStep step, std::string failure, std::string detail)
{
    // An image refused for its CVT length alone stays, for the maker's tool to describe.
    if (step != EFirmwareLoadStep::CvtLength) {
        load.Image.clear();
        load.Image.shrink_to_fit();
    }
    load.RefusedAt = step;
    load.Failure = std::move(failure);
    load.Detail = std::move(detail);
    return load;
}

}  // namespace

SFirmwareLoad LoadFirmware(std::span<const std::uint8_t> buffer)
{
    SFirmwareLoad load;
    load.Cvt = IsCvtImage(buffer);
    load.YfsLength = GetYFSLength(buffer);
    const std::string detail = DescribeContainerProblem(buffer);

    // A container's unpacked length, or a CVT image's length prefix.
    if (load.YfsLength == 0) {
        if (load.Cvt) return Refuse(std::move(load), EFirmwareLoadStep::Length, NoCvtData, detail);
        const std::string problem = ContainerProblem(buffer, detail);
        return Refuse(std::move(load), EFirmwareLoadStep::Length,
                      problem.empty() ? "its header announces an image of 0 bytes" : problem,
                      detail.empty() ? "bank count times stride is 0" : detail);
    }

    // Asked before the image is allocated, so that no header makes the load allocate more than
    // any drive takes (or, for a CVT image, more than the buffer holds).
    if (!detail.empty()) return Refuse(std::move(load), EFirmwareLoadStep::Parse, ContainerProblem(buffer, detail), detail);
    load.Image.assign(load.Cvt ? load.YfsLength - CvtOverhead : load.YfsLength, 0);
    if (!ParseFirmwareImage(buffer, load.Record, load.Image))
        return Refuse(std::move(load), EFirmwareLoadStep::Parse, "the parser refused the file", {});

    // A CVT image has no checksum: its length is the only sign of a cut one, and a cut one is
    // never flashed.
    if (load.Cvt && !IsWellFormedCvtLength(load.YfsLength))
        return Refuse(std::move(load), EFirmwareLoadStep::CvtLength, CvtLengthProblem(load.YfsLength), {});
    return load;
}

SFirmwareLoad LoadFirmwareFile(std::span<const std::uint8_t> file)
{
    if (!IsCvtFile(file)) return LoadFirmware(file);
    // A file of no more than its text and trailer holds no data; a longer one than any image is
    // refused before its length is cut to the 32 bits of the prefix.
    if (file.size() <= CvtOverhead || file.size() > MaxImageLength + CvtOverhead) {
        SFirmwareLoad load;
        load.Cvt = true;
        const std::string detail =
            file.size() <= CvtOverhead ? DescribeCvtProblem(MakeLengthPrefixedCvt(file)) : std::string();
        return Refuse(std::move(load), EFirmwareLoadStep::Length, NoCvtData, detail);
    }
    return LoadFirmware(MakeLengthPrefixedCvt(file));
}

}  // namespace yfs
