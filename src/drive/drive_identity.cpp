// SPDX-License-Identifier: MIT
#include "drive/drive_identity.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "drive/atapi_transport.h"

namespace yfs {

namespace {

// Byte 4 is the allocation length. Its 0xFF has to agree with the 255 that the callers pass as the
// transfer length.
constexpr BYTE Inquiry255[12] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// Vendor hardware-identifier query; bytes 3 and 4 are the vendor signature "YO".
constexpr BYTE HardwareIdQuery[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x10, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
// One byte more than the longest transfer of 255, so the fixed field offsets used below all lie
// inside the buffer.
constexpr std::size_t ReplySize = 256;

using TReply = std::array<BYTE, ReplySize>;

// The field's characters up to the first NUL inside it.
std::string Field(const TReply& reply, std::size_t offset, std::size_t length)
{
    const auto* begin = reinterpret_cast<const char*>(reply.data() + offset);
    // A field without a NUL is taken at its full length, with its padding blanks kept.
    return std::string(begin, std::find(begin, begin + length, '\0'));
}

std::string InquiryField(EDriveIndex drive, std::size_t offset, std::size_t length)
{
    // Zeroed first, so a field the drive's reply does not reach comes out as an empty text.
    TReply reply{};
    if (!SendAtapiCommand(drive, Inquiry255, reply.data(), 255, SRB_DIR_IN)) return {};
    return Field(reply, offset, length);
}

}  // namespace

bool IsDriveIndexValid(EDriveIndex drive)
{
    return drive < AtapiTransport().DeviceCount();
}

std::vector<EDriveIndex> EnumerateCdDrives()
{
    std::vector<EDriveIndex> drives;
    const int count = AtapiTransport().DeviceCount();
    // The bound of 0xFF keeps the cast to the 8-bit index from wrapping: row 256 would become 0
    // and list the first drive twice.
    for (int i = 0; i < count && i <= 0xFF; ++i)
        if (IsDriveIndexValid(static_cast<EDriveIndex>(i))) drives.push_back(static_cast<EDriveIndex>(i));
    return drives;
}

std::string ReadDriveModelName(EDriveIndex drive)
{
    return InquiryField(drive, 8, 24);
}

std::string ReadDriveRevision(EDriveIndex drive)
{
    return InquiryField(drive, 32, 4);
}

std::string ReadDriveVendorInfo(EDriveIndex drive)
{
    return InquiryField(drive, 40, 6);
}

std::string ReadDriveHardwareId(EDriveIndex drive)
{
    TReply reply{};
    (void)SendAtapiCommand(drive, HardwareIdQuery, reply.data(), 20, SRB_DIR_IN);
    // The result of the query is ignored because this signature decides. If nothing was received,
    // the zeroed buffer cannot match and INQUIRY is used instead.
    if (std::memcmp(reply.data(), "YOVA", 4) == 0) return Field(reply, 18, 2);
    if (!SendAtapiCommand(drive, Inquiry255, reply.data(), 255, SRB_DIR_IN)) return {};
    return Field(reply, 38, 2);
}

bool IsPioneerModel(const std::string& model)
{
    // A model shorter than seven characters, even an empty one, simply compares unequal.
    return model.compare(0, 7, "PIONEER") == 0;
}

std::string DriveSelectorLine(EDriveIndex drive, bool withVendorInfo)
{
    const std::string model = ReadDriveModelName(drive);
    std::string line = model + " " + ReadDriveRevision(drive) + " ";
    // The vendor field is asked for only when it will be shown, which saves the drive a command.
    if (withVendorInfo && !IsPioneerModel(model)) line += ReadDriveVendorInfo(drive);
    return line;
}

}  // namespace yfs
