// Feeds arbitrary drive replies to the drive identity readers: one CD-ROM drive behind an ASPI
// provider that answers INQUIRY and the vendor hardware-ID query with bytes from the input, of any
// length up to what was asked, with good or failed status.
//
// Input: byte 0 is the length of the INQUIRY reply, byte 1 says which of the two commands fail
// (bit 0 INQUIRY, bit 1 the hardware-ID query), then the INQUIRY reply, then the hardware-ID
// reply (the rest of the input).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "drive/aspi.h"
#include "drive/atapi_transport.h"
#include "drive/drive_identity.h"

namespace {

using yfs::BYTE;
using yfs::DWORD;

struct SReplies {
    std::span<const std::uint8_t> Inquiry;
    std::span<const std::uint8_t> HardwareId;
    bool InquiryFails = false;
    bool HardwareIdFails = false;
};

SReplies Current;

DWORD Send(void* block)
{
    auto* header = static_cast<yfs::SRB_Header*>(block);
    if (header->SRB_Cmd == yfs::SC_GET_DEV_TYPE) {
        auto& b = *static_cast<yfs::SRB_GDEVBlock*>(block);
        const bool here = b.SRB_HaId == 0 && b.SRB_Target == 0 && b.SRB_Lun == 0;
        b.SRB_DeviceType = here ? yfs::DTYPE_CDROM : yfs::DTYPE_UNKNOWN;
        yfs::WriteSrbStatus(b.SRB_Status, here ? yfs::SS_COMP : yfs::SS_NO_DEVICE);
        return b.SRB_Status;
    }
    if (header->SRB_Cmd != yfs::SC_EXEC_SCSI_CMD) {
        yfs::WriteSrbStatus(header->SRB_Status, yfs::SS_ERR);
        return yfs::SS_ERR;
    }
    auto& b = *static_cast<yfs::SRB_ExecSCSICmd*>(block);
    const bool inquiry = b.CDBByte[0] == 0x12;
    const std::span<const std::uint8_t> reply = inquiry ? Current.Inquiry : Current.HardwareId;
    const bool fails = inquiry ? Current.InquiryFails : Current.HardwareIdFails;
    // A drive answers with at most what was asked, and may answer with less.
    if (b.SRB_BufPointer != nullptr && !reply.empty())
        std::memcpy(b.SRB_BufPointer, reply.data(), std::min<std::size_t>(reply.size(), b.SRB_BufLen));
    std::memset(b.SenseArea, 0, sizeof b.SenseArea);
    const BYTE status = fails ? yfs::SS_ERR : yfs::SS_COMP;
    yfs::WriteSrbStatus(b.SRB_Status, status);
    return status;
}

yfs::STransportOptions ProviderOptions()
{
    yfs::STransportOptions options;
    options.Print = [](const std::string&) {};
    options.Provider = yfs::SAspiEntryPoints{[] { return static_cast<DWORD>((yfs::SS_COMP << 8) | 1); }, Send};
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static yfs::TAtapiImp transport(ProviderOptions());
    static yfs::TScopedAtapiTransport use(transport);
    if (size < 2) return 0;
    const std::span<const std::uint8_t> input(data + 2, size - 2);
    const std::size_t inquiryLength = std::min<std::size_t>(data[0], input.size());
    Current.Inquiry = input.first(inquiryLength);
    Current.HardwareId = input.subspan(inquiryLength);
    Current.InquiryFails = (data[1] & 1) != 0;
    Current.HardwareIdFails = (data[1] & 2) != 0;
    for (const yfs::EDriveIndex drive : yfs::EnumerateCdDrives()) {
        (void)yfs::ReadDriveModelName(drive);
        (void)yfs::ReadDriveRevision(drive);
        (void)yfs::ReadDriveVendorInfo(drive);
        (void)yfs::ReadDriveHardwareId(drive);
        (void)yfs::DriveSelectorLine(drive, true);
    }
    return 0;
}
