// SPDX-License-Identifier: MIT
#include "drive/pass_through_adapter.h"

#include "drive/atapi_transport.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/os_version.h"

namespace yfs {

namespace {

using namespace yfs::platform;

// Letters count from A as 0, so 0 is never a drive here and PassThroughFindDrive can return it for
// "none".
constexpr int FirstLetter = 2;  // C; A and B are never examined
constexpr std::uint32_t OpenRetryMs = 10'000;
constexpr std::uint32_t OpenRetryPauseMs = 10;
constexpr std::uint32_t CommandTimeOutSeconds = 30;
// Bounds the INQUIRY of the drive search, so a drive that hangs there holds it up for less time
// than the limit for ordinary commands would.
constexpr std::uint32_t InquiryTimeOutSeconds = 2;
constexpr BYTE HaScsiId = 7;

// Errors after which another attempt to open cannot succeed.
bool IsLastingOpenError(std::uint32_t error)
{
    // These two end the retries at once, but the caller still makes its last attempt with the
    // other access rights.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

void FillRequest(SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request, const BYTE* cdb, BYTE cdbLength, BYTE senseLength,
                 BYTE dataIn, std::uint32_t length, void* buffer, std::uint32_t timeOut)
{
    // The zeroes matter after the call too: SCSI status and sense bytes that nobody fills in read
    // as 0. CDB bytes beyond the given length are also 0.
    std::memset(&request, 0, sizeof request);
    SCSI_PASS_THROUGH_DIRECT& s = request.Sptd;
    s.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    // Limited to the size of the CDB field before the copy below uses it as its length.
    s.CdbLength = std::min<BYTE>(cdbLength, sizeof s.Cdb);
    s.SenseInfoLength = std::min<BYTE>(senseLength, sizeof request.SenseBuf);
    s.DataIn = dataIn;
    s.DataTransferLength = length;
    s.TimeOutValue = timeOut;
    // The request holds only the pointer, so the buffer must stay valid until the control call has
    // returned.
    s.DataBuffer = buffer;
    s.SenseInfoOffset = SenseBufOffset;
    std::memcpy(s.Cdb, cdb, s.CdbLength);
}

}  // namespace

platform::HANDLE TPassThroughAdapter::PassThroughOpenDrive(int letter)
{
    SOsVersionInfo version;
    GetVersionEx(version);
    // Read and write on the NT family, as the newer systems need it for pass-through.
    std::uint32_t access = GENERIC_READ;
    // Write access is added only on NT systems; elsewhere the first attempts are read-only.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) access |= GENERIC_WRITE;

    IScsiPassThrough& pt = ScsiPassThrough();
    const std::uint64_t start = Clock().NowMs();
    HANDLE handle = pt.OpenDrive(letter, access);
    // A drive that is busy for a moment is tried again, for up to ten seconds.
    while (handle == INVALID_HANDLE_VALUE && !IsLastingOpenError(pt.GetLastError()) &&
           Clock().NowMs() - start < OpenRetryMs) {
        Clock().Sleep(OpenRetryPauseMs);
        handle = pt.OpenDrive(letter, access);
    }
    // One last attempt with write access flipped: on NT it falls back to read-only, elsewhere it
    // adds write access. The result may still be invalid, and the caller must check it.
    if (handle == INVALID_HANDLE_VALUE) handle = pt.OpenDrive(letter, access ^ GENERIC_WRITE);
    return handle;
}

void TPassThroughAdapter::PassThroughInquireDrive(int letter, SPassThroughDrive& row)
{
    IScsiPassThrough& pt = ScsiPassThrough();
    const HANDLE handle = PassThroughOpenDrive(letter);
    // A failure leaves the row as it was. In the first search InUse is then still 0 and the letter
    // is skipped; for a known drive the old entry stays in use.
    if (handle == INVALID_HANDLE_VALUE) return;
    BYTE reply[100] = {};
    // The allocation length 0x64 is 100, the size of the reply buffer.
    const BYTE inquiry[6] = {0x12, 0x00, 0x00, 0x00, 0x64, 0x00};
    SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request;
    FillRequest(request, inquiry, sizeof inquiry, 24, SCSI_IOCTL_DATA_IN, sizeof reply, reply, InquiryTimeOutSeconds);
    if (!pt.DeviceIoControl(handle, request)) {
        pt.CloseHandle(handle);
        return;
    }
    std::memcpy(row.InquiryData.data(), reply, row.InquiryData.size());
    // Adapter is deliberately not touched here, since PassThroughInit assigns it. A drive examined
    // again after a medium change therefore keeps its number.
    row.InUse = 1;
    row.Target = 0;
    row.Lun = 0;
    row.Letter = static_cast<BYTE>(letter);
    // The handle opened here is closed below, so the row must not refer to it.
    // PassThroughExecCommand opens its own.
    row.Handle = INVALID_HANDLE_VALUE;
    pt.CloseHandle(handle);
}

int TPassThroughAdapter::PassThroughInit()
{
    if (initialised_) return 0;
    drives_ = {};
    adapterCount_ = 0;
    for (auto& row : drives_) row.Handle = INVALID_HANDLE_VALUE;
    int found = 0;
    for (int letter = FirstLetter; letter < PassThroughLetterCount; ++letter) {
        // The type is asked first, so letters that are no CD-ROM drives are never opened.
        if (ScsiPassThrough().GetDriveType(letter) != DRIVE_CDROM) continue;
        SPassThroughDrive& row = drives_[static_cast<std::size_t>(letter)];
        PassThroughInquireDrive(letter, row);
        if (row.InUse == 0) continue;
        // Only drives that answered get a number, so the numbers have no gaps. If D fails and E
        // and F answer, E is adapter 0 and F is adapter 1.
        row.Adapter = static_cast<BYTE>(found++);
    }
    // Must follow the loop, because it counts the adapter numbers assigned there.
    adapterCount_ = PassThroughCountAdapters();
    initialised_ = true;
    return found;
}

BYTE TPassThroughAdapter::PassThroughCountAdapters() const
{
    std::array<bool, 256> marked{};
    // Adapter 0 counts even when no drive was found, so the count is at least 1 after the search.
    // Adapters 0, 1 and 2 give 3.
    marked[0] = true;
    for (const auto& row : drives_)
        if (row.InUse != 0) marked[row.Adapter] = true;
    return static_cast<BYTE>(std::count(marked.begin(), marked.end(), true));
}

DWORD TPassThroughAdapter::PassThroughSupportInfo() const
{
    // The count is 0 only until PassThroughInit has run.
    if (adapterCount_ == 0) return DWORD{SS_NO_ADAPTERS} << 8;
    // The status goes in bits 8 to 15 and the adapter count in the low byte.
    return (DWORD{SS_COMP} << 8) | adapterCount_;
}

DWORD TPassThroughAdapter::PassThroughSendCommand(void* block)
{
    // Without a block there is no status field to write, so the return value alone carries the
    // error.
    if (block == nullptr) return SS_ERR;
    auto* header = static_cast<SRB_Header*>(block);
    // The command code in the common header decides which structure the block is taken for, so the
    // caller must supply a block of that full type.
    switch (header->SRB_Cmd) {
    case SC_HA_INQUIRY: return PassThroughHaInquiry(*static_cast<SRB_HAInquiry*>(block));
    case SC_GET_DEV_TYPE: return PassThroughGetDeviceType(*static_cast<SRB_GDEVBlock*>(block));
    case SC_EXEC_SCSI_CMD: return PassThroughExecCommand(*static_cast<SRB_ExecSCSICmd*>(block), false);
    default: WriteSrbStatus(header->SRB_Status, SS_ERR); return SS_ERR;
    }
}

DWORD TPassThroughAdapter::PassThroughHaInquiry(SRB_HAInquiry& block)
{
    // Filled in before the range check, so a caller asking for a bad adapter still learns how many
    // there are.
    block.HA_Count = adapterCount_;
    if (block.SRB_HaId >= adapterCount_) {
        WriteSrbStatus(block.SRB_Status, SS_INVALID_HA);
        return SS_INVALID_HA;
    }
    block.HA_SCSI_ID = HaScsiId;
    // Exactly 16 characters fill the field, with no terminating NUL; the same holds for the
    // identifier below.
    std::memcpy(block.HA_ManagerId, "OVASPI v0.000001", 16);
    std::memcpy(block.HA_Identifier, "SCSI Adapter    ", 16);
    // Replaces the second of the trailing blanks, so adapter 1 reads "SCSI Adapter 1" followed by
    // two blanks.
    block.HA_Identifier[13] = static_cast<BYTE>('0' + block.SRB_HaId);
    std::memset(block.HA_Unique, 0, sizeof block.HA_Unique);
    block.HA_Unique[3] = 8;  // maximum targets
    const DWORD maxTransfer = 0x10000;
    // Stores the transfer limit with the lowest byte first: 0x10000 becomes 00 00 01 00 in bytes 4
    // to 7.
    for (int i = 0; i < 4; ++i) block.HA_Unique[4 + i] = static_cast<BYTE>(maxTransfer >> (8 * i));
    WriteSrbStatus(block.SRB_Status, SS_COMP);
    return SS_COMP;
}

DWORD TPassThroughAdapter::PassThroughGetDeviceType(SRB_GDEVBlock& block)
{
    const BYTE status = PassThroughFindDrive(block.SRB_HaId, block.SRB_Target, block.SRB_Lun) != 0 ? SS_COMP : SS_NO_DEVICE;
    block.SRB_DeviceType = status == SS_COMP ? DTYPE_CDROM : DTYPE_UNKNOWN;
    WriteSrbStatus(block.SRB_Status, status);
    return status;
}

int TPassThroughAdapter::PassThroughFindDrive(BYTE adapter, BYTE target, BYTE lun) const
{
    for (int letter = FirstLetter; letter < PassThroughLetterCount; ++letter) {
        const auto& row = drives_[static_cast<std::size_t>(letter)];
        // InUse is required because an empty row is all zeroes and would pass for adapter 0,
        // target 0, LUN 0.
        if (row.InUse != 0 && row.Adapter == adapter && row.Target == target && row.Lun == lun) return letter;
    }
    return 0;
}

DWORD TPassThroughAdapter::PassThroughExecCommand(SRB_ExecSCSICmd& block, bool retried)
{
    const int letter = PassThroughFindDrive(block.SRB_HaId, block.SRB_Target, block.SRB_Lun);
    if (letter == 0) {
        WriteSrbStatus(block.SRB_Status, SS_ERR);
        return SS_ERR;
    }
    SPassThroughDrive& row = drives_[static_cast<std::size_t>(letter)];
    IScsiPassThrough& pt = ScsiPassThrough();
    // The drive is opened for this command and closed again at the end, so it is not held open
    // between commands.
    if (row.Handle == INVALID_HANDLE_VALUE) row.Handle = PassThroughOpenDrive(letter);
    // A drive that could not be opened fails the call below; its error is the open's.
    const std::uint32_t openError = row.Handle == INVALID_HANDLE_VALUE ? pt.GetLastError() : 0;

    // When both direction flags are set, input wins; with neither, no direction is specified.
    const BYTE dataIn = (block.SRB_Flags & SRB_DIR_IN) != 0    ? SCSI_IOCTL_DATA_IN
                        : (block.SRB_Flags & SRB_DIR_OUT) != 0 ? SCSI_IOCTL_DATA_OUT
                                                               : SCSI_IOCTL_DATA_UNSPECIFIED;
    SCSI_PASS_THROUGH_DIRECT_WITH_SENSE request;
    FillRequest(request, block.CDBByte, block.SRB_CDBLen, block.SRB_SenseLen, dataIn, block.SRB_BufLen,
                block.SRB_BufPointer, CommandTimeOutSeconds);
    const bool called = pt.DeviceIoControl(row.Handle, request);
    // Copied whether or not the call succeeded. If no sense data was returned, the caller gets the
    // zeroes from FillRequest.
    std::memcpy(block.SenseArea, request.SenseBuf, SENSE_LEN);
    // An earlier open error takes precedence over the error of the call on the invalid handle that
    // followed from it.
    lastCallError_ = called ? 0 : openError != 0 ? openError : pt.GetLastError();

    // Both levels must succeed. A command the drive itself rejects ends as SS_ERR with its sense
    // data in SenseArea, while the last call error is 0.
    if (called && request.Sptd.ScsiStatus == 0) {
        WriteSrbStatus(block.SRB_Status, SS_COMP);
    } else {
        WriteSrbStatus(block.SRB_Status, SS_ERR);
        const std::uint32_t error = pt.GetLastError();
        // Tried again only when the control call itself failed with one of these errors, and only
        // once: the second pass comes in with retried set.
        if (!called && !retried && (error == ERROR_MEDIA_CHANGED || error == ERROR_INVALID_HANDLE)) {
            // A handle the system has called invalid must not be closed, only forgotten.
            if (error != ERROR_INVALID_HANDLE && row.Handle != INVALID_HANDLE_VALUE) pt.CloseHandle(row.Handle);
            row.Handle = INVALID_HANDLE_VALUE;
            PassThroughInquireDrive(letter, row);
            // The second pass writes the final status and closes its own handle, so nothing below
            // may run for this one.
            return PassThroughExecCommand(block, true);
        }
    }
    if (row.Handle != INVALID_HANDLE_VALUE) pt.CloseHandle(row.Handle);
    row.Handle = INVALID_HANDLE_VALUE;
    return ReadSrbStatus(block.SRB_Status);
}

void UseAdapter(STransportOptions& options, TPassThroughAdapter& adapter)
{
    // The functions hold a reference to the adapter, so it must outlive these options and whatever
    // copies them.
    options.PassThroughInit = [&adapter] { return adapter.PassThroughInit(); };
    options.PassThroughEntryPoints =
        SAspiEntryPoints{[&adapter] { return adapter.PassThroughSupportInfo(); },
                         [&adapter](void* block) { return adapter.PassThroughSendCommand(block); },
                         [&adapter] { return adapter.LastCallError(); }};
}

TPassThroughAdapter& BuiltInPassThroughAdapter()
{
    // Created on first use and shared by the whole process. It knows no drives until
    // PassThroughInit is called.
    static TPassThroughAdapter adapter;
    return adapter;
}

int PassThroughInit()
{
    return BuiltInPassThroughAdapter().PassThroughInit();
}

DWORD PassThroughSupportInfo()
{
    return BuiltInPassThroughAdapter().PassThroughSupportInfo();
}

DWORD PassThroughSendCommand(void* block)
{
    return BuiltInPassThroughAdapter().PassThroughSendCommand(block);
}

std::uint32_t PassThroughLastCallError()
{
    return BuiltInPassThroughAdapter().LastCallError();
}

}  // namespace yfs
