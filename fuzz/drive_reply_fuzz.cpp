// SPDX-License-Identifier: MIT
// Feeds arbitrary drive replies to everything the updater reads from a drive, through the
// built-in pass-through adapter, so the adapter's own handling of the pass-through result runs
// too: INQUIRY and the identity texts, the vendor hardware-ID reply, TEST UNIT READY and the
// ready wait, the media status, the vendor capability and checksum pages, and the sense data of
// every failed command. Inputs whose first byte is 'S' are the simulated provider's
// configuration text instead.
//
// Drive input: byte 0 chooses which drives the platform reports (bit 0 C:, bit 1 D:) and whether
// opening them fails (bit 2); then one record per pass-through call, in the order the calls
// come:
//   flags   bit 0 the call itself fails, bit 1 the drive answers CHECK CONDITION, bits 2-3 the
//           last error of a failed call (none, media changed, invalid handle, device error)
//   length  reply bytes that follow, at most what was asked for is taken
//   reply   the data-in bytes
//   sense   a length byte (at most 32), then the sense bytes
// When the input ends every further call fails without an answer, so every wait ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "drive/atapi_transport.h"
#include "drive/drive_control.h"
#include "drive/drive_identity.h"
#include "drive/drive_wait.h"
#include "drive/pass_through_adapter.h"
#include "platform/sense_data.h"
#include "platform/clock.h"
#include "platform/scsi_pass_through.h"
#include "sim/sim_aspi_provider.h"
#include "sim/sim_config.h"
#include "sim/sim_pass_through.h"

namespace {

namespace p = yfs::platform;

class TInputReader {
public:
    explicit TInputReader(std::span<const std::uint8_t> input) : input_(input) {}
    bool AtEnd() const { return at_ >= input_.size(); }
    std::uint8_t Byte() { return AtEnd() ? 0 : input_[at_++]; }
    std::span<const std::uint8_t> Take(std::size_t n)
    {
        n = std::min(n, input_.size() - std::min(at_, input_.size()));
        const auto taken = input_.subspan(at_, n);
        at_ += n;
        return taken;
    }

private:
    std::span<const std::uint8_t> input_;
    std::size_t at_ = 0;
};

class TFuzzPassThrough final : public p::IScsiPassThrough {
public:
    TFuzzPassThrough(TInputReader& input, std::uint8_t drives) : input_(input), drives_(drives) {}

    std::uint32_t GetDriveType(int letter) override
    {
        if (letter == 2 && (drives_ & 1) != 0) return p::DRIVE_CDROM;
        if (letter == 3 && (drives_ & 2) != 0) return p::DRIVE_CDROM;
        return p::DRIVE_NO_ROOT_DIR;
    }
    p::HANDLE OpenDrive(int letter, std::uint32_t) override
    {
        if ((drives_ & 4) != 0) {
            lastError_ = p::ERROR_ACCESS_DENIED;
            return p::INVALID_HANDLE_VALUE;
        }
        return 100 + letter;
    }
    bool CloseHandle(p::HANDLE) override { return true; }
    bool DeviceIoControl(p::HANDLE, p::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE& request) override
    {
        if (input_.AtEnd()) {
            lastError_ = p::ERROR_SEM_TIMEOUT;
            return false;
        }
        const std::uint8_t flags = input_.Byte();
        const std::span<const std::uint8_t> reply = input_.Take(input_.Byte());
        const std::span<const std::uint8_t> sense = input_.Take(std::min<std::size_t>(input_.Byte(), 32));
        auto& sptd = request.Sptd;
        if (sptd.DataIn == p::SCSI_IOCTL_DATA_IN && sptd.DataBuffer != nullptr)
            std::memcpy(sptd.DataBuffer, reply.data(), std::min<std::size_t>(reply.size(), sptd.DataTransferLength));
        std::memcpy(request.SenseBuf, sense.data(), sense.size());
        sptd.ScsiStatus = (flags & 2) != 0 ? 0x02 : 0x00;
        constexpr std::uint32_t errors[] = {0, p::ERROR_MEDIA_CHANGED, p::ERROR_INVALID_HANDLE, p::ERROR_IO_DEVICE};
        lastError_ = errors[(flags >> 2) & 3];
        return (flags & 1) == 0;
    }
    std::uint32_t GetLastError() override { return lastError_; }
    std::string DeviceName(int letter) override { return "fuzz" + std::to_string(letter); }

private:
    TInputReader& input_;
    std::uint8_t drives_;
    std::uint32_t lastError_ = 0;
};

void ReadEverything(yfs::EDriveIndex drive)
{
    (void)yfs::ReadDriveModelName(drive);
    (void)yfs::ReadDriveRevision(drive);
    (void)yfs::ReadDriveVendorInfo(drive);
    (void)yfs::ReadDriveHardwareId(drive);
    (void)yfs::DriveSelectorLine(drive, true);
    (void)yfs::IsDriveReady(drive);
    (void)yfs::IsTrayOpen(drive);
    (void)yfs::IsMediaPresent(drive);
    yfs::BYTE page[yfs::VendorPageBufferSize] = {};
    for (int item = 0; item < 16; ++item) (void)yfs::QueryDriveCapability(drive, page, item);
    (void)yfs::ReadDriveChecksumPage(drive, page);
    yfs::BYTE sense[yfs::SENSE_LEN] = {};
    yfs::AtapiTransport().GetSenseData(sense);
    (void)yfs::DecodeSense(sense);
    yfs::ui::TStatusBar status("StatusBar1", nullptr);
    status.AddPanel(50);
    (void)yfs::WaitDriveReady(drive, {&status, [] {}});
}

void FuzzDrives(std::span<const std::uint8_t> input)
{
    if (input.empty()) return;
    TInputReader reader(input.subspan(1));
    TFuzzPassThrough passThrough(reader, input[0]);
    p::TScopedScsiPassThrough usePassThrough(passThrough);
    yfs::TPassThroughAdapter adapter;
    yfs::STransportOptions options;
    options.Print = [](const std::string&) {};
    yfs::UseAdapter(options, adapter);
    yfs::TAtapiImp transport(std::move(options));
    yfs::TScopedAtapiTransport useTransport(transport);
    for (const yfs::EDriveIndex drive : yfs::EnumerateCdDrives()) ReadEverything(drive);
}

void FuzzSimConfiguration(std::span<const std::uint8_t> input)
{
    const std::string text(input.begin(), input.end());
    // No base directory to write into: the configuration is only read, never run.
    yfs::sim::TSimAspiProvider provider;
    (void)yfs::sim::ConfigureSimProvider(provider, text, "/nonexistent");
    yfs::sim::TSimPassThrough passThrough;
    (void)yfs::sim::ConfigureSimPassThrough(passThrough, text, "/nonexistent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static p::TVirtualClock clock;
    static p::TScopedClock useClock(clock);
    const std::span<const std::uint8_t> input(data, size);
    if (size > 0 && data[0] == 'S')
        FuzzSimConfiguration(input.subspan(1));
    else
        FuzzDrives(input);
    return 0;
}
