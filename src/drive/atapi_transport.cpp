// SPDX-License-Identifier: MIT
#include "drive/atapi_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "drive/pass_through_adapter.h"
#include "drive/pumped_call.h"
#include "platform/clock.h"
#include "platform/scsi_pass_through.h"

namespace yfs {

namespace {

constexpr BYTE InquiryCommand[12] = {0x12, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

void PrintToStdout(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

TAtapiImp::TAtapiImp(STransportOptions options)
{
    auto print = options.Print ? options.Print : PrintToStdout;
    declinesRestart_ = options.DeclinesRestart;
    observer_ = options.CommandObserver;
    waitPump_ = options.WaitPump;

    // 1. The platform version, for the 9x or NT procedures of the update.
    osVersionInfo_ = {};
    if (!platform::GetVersionEx(osVersionInfo_)) osVersionInfo_ = {};
    const bool nt = osVersionInfo_.dwPlatformId == platform::VER_PLATFORM_WIN32_NT;

    // 2, 3. The provider library, from the executable's own folder: never from the current
    // folder, which anyone who starts the program can choose.
    if (options.Provider) {
        entry_ = *options.Provider;
        provider_ = EAspiProvider::Library;
    } else {
        const std::string directory =
            options.ProviderDirectory.empty() ? platform::ExecutableDirectory() : options.ProviderDirectory;
        // An unknown folder loads no provider: the built-in adapter serves.
        if (!directory.empty()) providerPath_ = directory + "/" + ProviderLibraryName;
        // A provider another local user could have placed or changed is refused: its code
        // would run as this user. The refusal is told, and the built-in adapter serves the
        // drives as when there is no provider.
        std::string why;
        const auto loaded = providerPath_.empty() ? platform::TDynamicLibrary::ELoad::Absent
                                                  : library_.LoadTrusted(directory, ProviderLibraryName, why);
        if (loaded == platform::TDynamicLibrary::ELoad::Refused) {
            providerRefusal_ = "refusing the provider library " + providerPath_ + ": " + why +
                               ". Only a library that no one but you or root can change is loaded.";
            std::fprintf(stderr, "%s\n", providerRefusal_.c_str());
            std::fflush(stderr);
        } else if (loaded == platform::TDynamicLibrary::ELoad::Loaded) {
            auto* info = reinterpret_cast<TGetASPI32SupportInfo>(library_.Symbol("GetASPI32SupportInfo"));
            auto* send = reinterpret_cast<TSendASPI32Command>(library_.Symbol("SendASPI32Command"));
            // A library without both entry points counts as missing.
            if (info != nullptr && send != nullptr) {
                entry_ = {info, send};
                provider_ = EAspiProvider::Library;
            } else {
                library_.Unload();
            }
        }
    }

    // 4. No library: the built-in adapter on the NT family.
    if (provider_ == EAspiProvider::None) {
        if (!nt) {
            print("WNASPI32.DLL not found");
            return;
        }
        const int drives = options.PassThroughInit ? options.PassThroughInit() : PassThroughInit();
        if (drives <= 0) {
            print("No CD-ROM Drive detected");
            return;
        }
        entry_ = options.PassThroughEntryPoints
                     ? *options.PassThroughEntryPoints
                     : SAspiEntryPoints{PassThroughSupportInfo, PassThroughSendCommand, PassThroughLastCallError};
        provider_ = EAspiProvider::BuiltInAdapter;
        providerPath_.clear();
    }

    // 5-7.
    commandBlock_ = std::make_unique<SRB_ExecSCSICmd>();
    std::memset(commandBlock_.get(), 0, sizeof(SRB_ExecSCSICmd));
    ScanDevices();
    SelectDevice(0);
}

TAtapiImp::~TAtapiImp()
{
    commandBlock_.reset();
    entry_ = {};
    library_.Unload();
}

int TAtapiImp::ScanDevices()
{
    const int adapters = static_cast<int>(entry_.GetASPI32SupportInfo() & 0xFF);
    deviceCount_ = 0;
    SRB_GDEVBlock block{};
    for (int adapter = 0; adapter < adapters; ++adapter) {
        for (BYTE target = 0; target < 8; ++target) {
            for (BYTE lun = 0; lun < 8; ++lun) {
                std::memset(&block, 0, sizeof block);
                block.SRB_Cmd = SC_GET_DEV_TYPE;
                block.SRB_HaId = static_cast<BYTE>(adapter);
                block.SRB_Target = target;
                block.SRB_Lun = lun;
                entry_.SendASPI32Command(&block);
                while (ReadSrbStatus(block.SRB_Status) == SS_PENDING) PumpMessages();
                if (ReadSrbStatus(block.SRB_Status) != SS_COMP || block.SRB_DeviceType != DTYPE_CDROM) continue;
                // The table holds 20 drives; any further ones are left out.
                if (deviceCount_ >= AtapiDeviceTableSize) continue;
                AtapiDeviceEntry& row = devices_[static_cast<std::size_t>(deviceCount_)];
                row.Adapter = static_cast<BYTE>(adapter);
                row.Target = target;
                row.Lun = lun;
                SetDeviceAddress(row.Adapter, target, lun);
                BYTE reply[36] = {};
                ExecuteCommand(InquiryCommand, reply, sizeof reply, SRB_DIR_IN);
                std::memcpy(row.Identification, reply + 8, 28);
                row.Identification[28] = '\0';
                ++deviceCount_;
            }
        }
    }
    return deviceCount_;
}

void TAtapiImp::SelectDevice(int index)
{
    const AtapiDeviceEntry& row = devices_[static_cast<std::size_t>(index)];
    SetDeviceAddress(row.Adapter, row.Target, row.Lun);
}

void TAtapiImp::SetDeviceAddress(BYTE adapter, BYTE target, BYTE lun)
{
    currentAdapter_ = adapter;
    currentTarget_ = target;
    currentLun_ = lun;
}

BYTE TAtapiImp::ExecuteCommand(const BYTE command[12], BYTE* buffer, DWORD length, BYTE direction)
{
    if (!commandBlock_ || !entry_.SendASPI32Command) return SS_ERR;
    // The completion event belongs to the transport, not to this call: a provider may set it
    // after the status it published has already ended the wait here, even after the call
    // returned, so the event must outlive every use a provider can make of it.
    platform::TEvent& event = *completion_;
    // Without an event the drive is sent nothing.
    if (!event.Usable()) return SS_ERR;
    event.Reset();
    SRB_ExecSCSICmd& b = *commandBlock_;
    b.SRB_Cmd = SC_EXEC_SCSI_CMD;
    b.SRB_HaId = currentAdapter_;
    b.SRB_Flags = static_cast<BYTE>(direction | SRB_EVENT_NOTIFY);
    b.SRB_Target = currentTarget_;
    b.SRB_Lun = currentLun_;
    b.SRB_BufLen = length;
    b.SRB_SenseLen = SENSE_LEN;
    b.SRB_BufPointer = buffer;
    b.SRB_CDBLen = 12;
    b.SRB_PostProc = event.ProviderHandle();
    std::memcpy(b.CDBByte, command, 12);
    std::memset(b.SenseArea, 0, SENSE_LEN);
    b.SRB_HaStat = 0;
    b.SRB_TargStat = 0;
    WriteSrbStatus(b.SRB_Status, SS_PENDING);

    platform::IClock& clock = platform::Clock();
    const std::uint64_t startMs = clock.NowMs();
    Submit(b);
    BYTE status = ReadSrbStatus(b.SRB_Status);
    bool timedOut = false;
    if (status == SS_PENDING) status = AwaitCompletion(b, event, timedOut);
    if (observer_ || status != SS_COMP) Record(command, length, direction, startMs, timedOut);
    // A command that went through after a failure shows the caller went on past it.
    if (status == SS_COMP && command[0] != 0x00) lastFailed_.reset();
    return status;
}

void TAtapiImp::Submit(SRB_ExecSCSICmd& b)
{
    // The built-in adapter's call blocks until the drive answers (up to its 30-second limit):
    // with a window to keep answering, it runs on a thread of its own meanwhile.
    if (provider_ == EAspiProvider::BuiltInAdapter && waitPump_)
        RunWhilePumping([this, &b] { entry_.SendASPI32Command(&b); }, waitPump_, WaitPumpIntervalMs);
    else
        entry_.SendASPI32Command(&b);
}

BYTE TAtapiImp::AwaitCompletion(SRB_ExecSCSICmd& b, platform::TEvent& event, bool& timedOut)
{
    platform::IClock& clock = platform::Clock();
    const std::uint64_t deadline = clock.NowMs() + CompletionWaitMs;
    BYTE status = SS_PENDING;
    while (status == SS_PENDING) {
        const std::uint64_t now = clock.NowMs();
        const std::uint64_t left = now < deadline ? deadline - now : 0;
        const std::uint32_t slice = waitPump_ ? static_cast<std::uint32_t>(std::min<std::uint64_t>(left, WaitPumpIntervalMs))
                                              : static_cast<std::uint32_t>(left);
        const bool set = left > 0 && clock.WaitEvent(event, slice);
        status = ReadSrbStatus(b.SRB_Status);
        if (!set) {
            if (status != SS_PENDING) break;  // completed just as the wait ran out
            if (clock.NowMs() < deadline) {
                if (waitPump_) waitPump_();
                continue;
            }
            AbortCommand(&b);
            timedOut = true;
            return SS_ERR;
        }
        if (status == SS_PENDING) {
            // A set left over from an earlier command: wait on for this one, unless it completed
            // between the reading and the reset.
            event.Reset();
            status = ReadSrbStatus(b.SRB_Status);
        }
    }
    return status;
}

void TAtapiImp::Record(const BYTE command[12], DWORD length, BYTE direction, std::uint64_t startMs, bool timedOut)
{
    const SRB_ExecSCSICmd& b = *commandBlock_;
    const std::uint64_t now = platform::Clock().NowMs();
    if (!firstCommandMs_) firstCommandMs_ = startMs;
    SCommandRecord record;
    std::memcpy(record.Cdb.data(), command, 12);
    record.Direction = direction;
    record.Length = length;
    record.SrbStatus = timedOut ? SS_ERR : ReadSrbStatus(b.SRB_Status);
    record.HostStatus = b.SRB_HaStat;
    record.TargetStatus = b.SRB_TargStat;
    record.Sense = record.Good() ? SSenseData{} : LastSense();
    record.StartMs = startMs - *firstCommandMs_;
    record.DurationMs = now - startMs;
    record.TimedOut = timedOut;
    if (!record.Good() && entry_.LastCallError) record.PlatformError = entry_.LastCallError();
    if (!record.Good() && command[0] != 0x00) lastFailed_ = record;
    if (observer_) observer_(record);
}

void TAtapiImp::AbortCommand(SRB_ExecSCSICmd* block)
{
    SRB_Abort abort{};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_HaId = currentAdapter_;
    abort.SRB_ToAbort = block;
    entry_.SendASPI32Command(&abort);
}

BYTE TAtapiImp::GetSenseData(BYTE out[SENSE_LEN]) const
{
    if (!commandBlock_) {
        std::memset(out, 0, SENSE_LEN);
        return 0;
    }
    std::memcpy(out, commandBlock_->SenseArea, SENSE_LEN);
    return out[2];
}

SSenseData TAtapiImp::LastSense() const
{
    BYTE bytes[SENSE_LEN];
    GetSenseData(bytes);
    return DecodeSense(bytes);
}

void TAtapiImp::PumpMessages()
{
    // No window messages down here: let time pass so a provider working elsewhere can finish.
    platform::Clock().Sleep(1);
}

bool TAtapiImp::ProviderDeclinesRestart() const
{
    if (declinesRestart_) return declinesRestart_();
    using TDeclinesRestart = int (*)();
    auto* declines = reinterpret_cast<TDeclinesRestart>(library_.Symbol(ProviderDeclinesRestartSymbol));
    return declines != nullptr && declines() != 0;
}

TDeferredAtapiTransport::TDeferredAtapiTransport(STransportOptions options)
    : options_(std::move(options)), previous_(std::exchange(platform::ServiceSlot<TDeferredAtapiTransport>(), this))
{
}

TDeferredAtapiTransport::~TDeferredAtapiTransport()
{
    platform::ServiceSlot<TDeferredAtapiTransport>() = previous_;
}

TAtapiImp& TDeferredAtapiTransport::Get()
{
    if (!transport_) transport_ = std::make_unique<TAtapiImp>(std::move(options_));
    return *transport_;
}

void TDeferredAtapiTransport::SetWaitPump(std::function<void()> pump)
{
    if (transport_)
        transport_->SetWaitPump(std::move(pump));
    else
        options_.WaitPump = std::move(pump);
}

std::string TAtapiImp::AccessProblem() const
{
    // Without a provider library (none there, or one refused) the built-in adapter looked for the
    // drives, also when it found none it could use.
    if (provider_ == EAspiProvider::Library) return {};
    return platform::ScsiPassThrough().AccessProblem();
}

TAtapiImp& AtapiTransport()
{
    // An installed transport first, then one a program entry defers to the first use.
    if (platform::ServiceSlot<TAtapiImp>() == nullptr)
        if (TDeferredAtapiTransport* deferred = platform::ServiceSlot<TDeferredAtapiTransport>())
            return deferred->Get();
    return platform::ServiceInUse<TAtapiImp, TAtapiImp>();
}

bool SendAtapiCommand(EDriveIndex drive, const BYTE command[12], BYTE* buffer, WORD length, BYTE direction)
{
    TAtapiImp& transport = AtapiTransport();
    if (drive >= transport.DeviceCount()) return false;
    transport.SelectDevice(drive);
    return transport.ExecuteCommand(command, buffer, length, direction) == SS_COMP;
}

}  // namespace yfs
