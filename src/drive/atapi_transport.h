// SPDX-License-Identifier: MIT
#pragma once
// The one ATAPI transport: ASPI entry points from the provider library WNASPI32.DLL or from the
// built-in pass-through adapter, a device table filled once at start, and 12-byte packet
// commands executed one at a time, each bounded by a 60-second completion wait.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "drive/aspi.h"
#include "drive/command_record.h"
#include "drive/drive_index.h"
#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/os_version.h"
#include "platform/scoped_override.h"
#include "platform/sense_data.h"

namespace yfs {

inline constexpr int AtapiDeviceTableSize = 20;
inline constexpr std::uint32_t CompletionWaitMs = 60'000;
inline constexpr const char* ProviderLibraryName = "WNASPI32.DLL";

struct AtapiDeviceEntry {
    BYTE Adapter = 0;
    BYTE Target = 0;
    BYTE Lun = 0;
    char Identification[50] = {};  // INQUIRY bytes 8-35 and a terminating NUL
};

// Where the two entry points come from.
enum class EAspiProvider { None, Library, BuiltInAdapter };

// The two ASPI operations, from a library or from an object in this process.
struct SAspiEntryPoints {
    std::function<DWORD()> GetASPI32SupportInfo;
    std::function<DWORD(void*)> SendASPI32Command;
    // The system's error of the last command's failed pass-through call, 0 when the call went
    // through (the built-in adapter; none for a provider library, which does not say).
    std::function<std::uint32_t()> LastCallError;
};

struct STransportOptions {
    // The folder WNASPI32.DLL is loaded from: the executable's own folder unless given.
    std::string ProviderDirectory;
    // Where the two start-up messages go.
    std::function<void(const std::string&)> Print;
    // Entry points to use instead of loading a library (tests); the built-in adapter is still
    // the fallback when this is empty and no library loads.
    std::optional<SAspiEntryPoints> Provider;
    // The built-in adapter to start when no provider is found (the process's own by default).
    std::function<int()> PassThroughInit;
    std::optional<SAspiEntryPoints> PassThroughEntryPoints;
    // Answers ProviderDeclinesRestart for entry points given above (tests).
    std::function<bool()> DeclinesRestart;
    // Told of every command the transport sends, the scan's included (the command trace).
    std::function<void(const SCommandRecord&)> CommandObserver;
    // The window's paint-only pump (repaints and messages the system sends, never input), called
    // on the calling thread while a command is out. None: the wait only waits.
    std::function<void()> WaitPump;
};

// How often the wait for a command pumps the window.
inline constexpr std::uint32_t WaitPumpIntervalMs = 20;

class TAtapiImp {
public:
    explicit TAtapiImp(STransportOptions options = {});
    ~TAtapiImp();
    TAtapiImp(const TAtapiImp&) = delete;
    TAtapiImp& operator=(const TAtapiImp&) = delete;

    void SelectDevice(int index);
    void SetDeviceAddress(BYTE adapter, BYTE target, BYTE lun);
    BYTE ExecuteCommand(const BYTE command[12], BYTE* buffer, DWORD length, BYTE direction);
    void AbortCommand(SRB_ExecSCSICmd* block);
    BYTE GetSenseData(BYTE out[SENSE_LEN]) const;
    // The last command's sense data, decoded (not present when there was no command).
    SSenseData LastSense() const;
    // The command that failed last, other than TEST UNIT READY (whose failures are how a drive
    // says it is busy), as long as no command other than TEST UNIT READY has gone through since:
    // what a caller that stops at a failure was stopped by. None since the start or the last
    // clear.
    const std::optional<SCommandRecord>& LastFailedCommand() const { return lastFailed_; }
    void ClearLastFailedCommand() { lastFailed_.reset(); }
    void SetCommandObserver(std::function<void(const SCommandRecord&)> observer) { observer_ = std::move(observer); }
    // While a command is out, the window goes on answering the system through this pump: the
    // completion wait calls it every WaitPumpIntervalMs, and the built-in adapter's blocking call
    // runs on a thread of its own meanwhile. None: commands block the calling thread.
    void SetWaitPump(std::function<void()> pump) { waitPump_ = std::move(pump); }
    void PumpMessages();

    int DeviceCount() const { return deviceCount_; }
    const AtapiDeviceEntry& Device(int index) const { return devices_[static_cast<std::size_t>(index)]; }
    EAspiProvider Provider() const { return provider_; }
    std::string ProviderPath() const { return providerPath_; }
    // Why the provider library beside the executable was refused (it was not loaded; the
    // built-in adapter serves the drives instead); empty when none was.
    const std::string& ProviderRefusal() const { return providerRefusal_; }
    const platform::SOsVersionInfo& OsVersionInfo() const { return osVersionInfo_; }
    // True when the provider library says its drives are simulated and the computer must not be
    // restarted for them (it exports ProviderDeclinesRestartSymbol, answering non-zero). A real
    // provider exports no such thing.
    bool ProviderDeclinesRestart() const;
    // Why a drive could not be used by the built-in adapter for lack of permission (the node, its
    // group, what to do); empty when none was refused so, or the drives are a library's.
    std::string AccessProblem() const;

private:
    int ScanDevices();

    BYTE currentAdapter_ = 0;
    BYTE currentTarget_ = 0;
    BYTE currentLun_ = 0;
    platform::TDynamicLibrary library_;
    int deviceCount_ = 0;
    std::array<AtapiDeviceEntry, AtapiDeviceTableSize> devices_{};
    std::unique_ptr<SRB_ExecSCSICmd> commandBlock_;
    std::unique_ptr<platform::TEvent> completion_ = std::make_unique<platform::TEvent>();

    SAspiEntryPoints entry_;
    EAspiProvider provider_ = EAspiProvider::None;
    std::string providerPath_;
    std::string providerRefusal_;
    std::function<bool()> declinesRestart_;
    platform::SOsVersionInfo osVersionInfo_{};
    std::function<void(const SCommandRecord&)> observer_;
    std::optional<SCommandRecord> lastFailed_;
    std::optional<std::uint64_t> firstCommandMs_;
    std::function<void()> waitPump_;

    // Hands the block to the provider; the built-in adapter's call runs off this thread while
    // the window is pumped.
    void Submit(SRB_ExecSCSICmd& block);
    // Waits for a pending request until it completes or the completion wait runs out; the final
    // status, and whether it ran out.
    BYTE AwaitCompletion(SRB_ExecSCSICmd& block, platform::TEvent& event, bool& timedOut);
    void Record(const BYTE command[12], DWORD length, BYTE direction, std::uint64_t startMs, bool timedOut);
};

inline constexpr const char* ProviderDeclinesRestartSymbol = "YfsProviderDeclinesRestart";

// The process's transport. The updater and the tool install the one they create at start, as
// tests install theirs; with none installed a transport is made on first use.
TAtapiImp& AtapiTransport();

using TScopedAtapiTransport = platform::TScopedOverride<TAtapiImp>;

// The process's transport, made with these options only when a drive is first used, and in use
// while the object lives. A program entry holds one so that nothing reaches the drives before
// the window has taken the instance lock: a second instance that ends there never scans them.
class TDeferredAtapiTransport {
public:
    explicit TDeferredAtapiTransport(STransportOptions options = {});
    ~TDeferredAtapiTransport();
    TDeferredAtapiTransport(const TDeferredAtapiTransport&) = delete;
    TDeferredAtapiTransport& operator=(const TDeferredAtapiTransport&) = delete;

    // The transport, made now if it was not yet.
    TAtapiImp& Get();
    // The transport's wait pump, for the transport made later or made already.
    void SetWaitPump(std::function<void()> pump);

private:
    STransportOptions options_;
    std::unique_ptr<TAtapiImp> transport_;
    TDeferredAtapiTransport* previous_ = nullptr;
};

// Sends one 12-byte packet command to a drive of the device table; true when it completed with
// good status. Nothing is sent for an index outside the table.
bool SendAtapiCommand(EDriveIndex drive, const BYTE command[12], BYTE* buffer, WORD length, BYTE direction);

}  // namespace yfs
