// SPDX-License-Identifier: MIT
#include "sim/sim_aspi_provider.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_names.h"

namespace yfs::sim {

// Plays the ASPI manager for simulated drives addressed by adapter, target and LUN.
// SendASPI32Command answers device queries and aborts itself and hands SCSI commands to Exec,
// which runs the command on the drive first and then decides when the caller learns the outcome. A
// late outcome leaves the block in pending_ until the scheduled Complete or an abort erases it,
// and whichever erases it writes the final status. Log takes mutex_ itself, so it is called before
// that lock is held.
TSimDrive& TSimAspiProvider::AddDrive(BYTE adapter, BYTE target, BYTE lun)
{
    targets_.push_back({adapter, target, lun, std::make_unique<TSimDrive>()});
    // The drive lives on the heap, so this reference stays good when later additions move the
    // entries of targets_.
    return *targets_.back().Drive;
}

// Also finds a drive marked Gone, unlike Find, so its owner can still reach it.
TSimDrive* TSimAspiProvider::Drive(BYTE adapter, BYTE target, BYTE lun)
{
    for (auto& t : targets_)
        if (t.Adapter == adapter && t.Target == target && t.Lun == lun) return t.Drive.get();
    return nullptr;
}

// Requests are routed through this lookup, which passes over a drive marked Gone so that it looks
// absent to the caller.
SSimTarget* TSimAspiProvider::Find(BYTE adapter, BYTE target, BYTE lun)
{
    for (auto& t : targets_)
        if (t.Adapter == adapter && t.Target == target && t.Lun == lun && !t.Drive->Gone) return &t;
    return nullptr;
}

std::string TSimRequestLog::Format(const SProviderRequest& r)
{
    char line[128];
    switch (r.Command) {
    case SC_GET_DEV_TYPE:
        std::snprintf(line, sizeof line, "GET_DEV_TYPE %u:%u:%u", r.Adapter, r.Target, r.Lun);
        return line;
    case SC_ABORT_SRB: std::snprintf(line, sizeof line, "ABORT %p", r.Block); return line;
    default:
        std::snprintf(line, sizeof line, "EXEC %u:%u:%u flags %02X len %u block %p cdb ", r.Adapter, r.Target, r.Lun,
                      r.Flags, r.Length, r.Block);
        return line + HexBytes(r.Cdb.data(), r.Cdb.size());
    }
}

std::vector<std::string> TSimRequestLog::Lines() const
{
    std::vector<std::string> lines;
    for (const SProviderRequest& request : Records()) lines.push_back(Format(request));
    return lines;
}

std::string TSimRequestLog::LastLine() const
{
    // Newest gives null when there is no record, which becomes an empty line here.
    const SProviderRequest* newest = Newest();
    return newest != nullptr ? Format(*newest) : std::string();
}

void TSimAspiProvider::Log(const SProviderRequest& request)
{
    // Held through the file append as well, so lines from several threads do not mix and keep the
    // order of the records.
    std::lock_guard lock(mutex_);
    Requests.Add(request);
    if (!TraceFile.empty()) {  // only a trace file makes a line per request
        if (std::FILE* file = platform::OpenFile(TraceFile, "a")) {
            std::fprintf(file, "%s\n", TSimRequestLog::Format(request).c_str());
            std::fclose(file);
        }
    }
}

int TSimAspiProvider::PendingCount()
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(pending_.size());
}

DWORD TSimAspiProvider::GetASPI32SupportInfo()
{
    // The status goes in the second byte and the adapter count in the lowest: with SS_COMP = 1 and
    // two adapters the result is 0x0102.
    return (DWORD{SS_COMP} << 8) | AdapterCount;
}

DWORD TSimAspiProvider::SendASPI32Command(void* block)
{
    if (block == nullptr) return SS_ERR;
    auto* header = static_cast<SRB_Header*>(block);
    switch (header->SRB_Cmd) {
    case SC_GET_DEV_TYPE: {
        auto& b = *static_cast<SRB_GDEVBlock*>(block);
        SProviderRequest request;
        request.Command = SC_GET_DEV_TYPE;
        request.Adapter = b.SRB_HaId;
        request.Target = b.SRB_Target;
        request.Lun = b.SRB_Lun;
        Log(request);
        // An adapter number at or above AdapterCount reports no device, even if a drive was added
        // under it.
        const SSimTarget* t = b.SRB_HaId < AdapterCount ? Find(b.SRB_HaId, b.SRB_Target, b.SRB_Lun) : nullptr;
        b.SRB_DeviceType = t != nullptr ? t->Drive->DeviceType : DTYPE_UNKNOWN;
        const BYTE status = t != nullptr ? SS_COMP : SS_NO_DEVICE;
        WriteSrbStatus(b.SRB_Status, status);
        return status;
    }
    case SC_EXEC_SCSI_CMD: return Exec(*static_cast<SRB_ExecSCSICmd*>(block));
    case SC_ABORT_SRB: {
        auto& b = *static_cast<SRB_Abort*>(block);
        SProviderRequest request;
        request.Command = SC_ABORT_SRB;
        request.Block = b.SRB_ToAbort;
        Log(request);
        std::lock_guard lock(mutex_);
        auto* aborted = static_cast<SRB_ExecSCSICmd*>(b.SRB_ToAbort);
        // The pointer serves only as a key until it is found in pending_, so a block that has
        // already completed is not written to. The abort itself reports SS_COMP in both cases.
        if (pending_.erase(aborted) > 0) WriteSrbStatus(aborted->SRB_Status, SS_ABORTED);
        WriteSrbStatus(b.SRB_Status, SS_COMP);
        return SS_COMP;
    }
    default: WriteSrbStatus(header->SRB_Status, SS_ERR); return SS_ERR;
    }
}

DWORD TSimAspiProvider::Exec(SRB_ExecSCSICmd& b)
{
    SProviderRequest request;
    request.Command = SC_EXEC_SCSI_CMD;
    request.Adapter = b.SRB_HaId;
    request.Target = b.SRB_Target;
    request.Lun = b.SRB_Lun;
    request.Flags = b.SRB_Flags;
    request.Length = b.SRB_BufLen;
    request.Block = &b;
    std::memcpy(request.Cdb.data(), b.CDBByte, request.Cdb.size());
    // Logged before the lookup, so requests to absent drives show up in the log too.
    Log(request);
    SSimTarget* t = Find(b.SRB_HaId, b.SRB_Target, b.SRB_Lun);
    if (t == nullptr) {
        WriteSrbStatus(b.SRB_Status, SS_NO_DEVICE);
        return SS_NO_DEVICE;
    }
    // When both direction flags are set, In wins.
    const EDataDirection direction = (b.SRB_Flags & SRB_DIR_IN) != 0    ? EDataDirection::In
                                     : (b.SRB_Flags & SRB_DIR_OUT) != 0 ? EDataDirection::Out
                                                                        : EDataDirection::None;
    const SCommandOutcome outcome = t->Drive->Execute(b.CDBByte, b.SRB_BufPointer, b.SRB_BufLen, direction);
    if (outcome.Vanished) {
        WriteSrbStatus(b.SRB_Status, SS_NO_DEVICE);
        return SS_NO_DEVICE;
    }
    // Any one of three things defers the answer: the provider's asynchronous mode, a command that
    // never completes, or a drive that is busy for a while.
    const bool later = Asynchronous || outcome.NeverCompletes || outcome.BusyMs > 0;
    if (!later) {
        Complete(nullptr, outcome);
        const auto sense = outcome.SenseBytes();
        // The shorter of the caller's sense area and the drive's sense data limits the copy.
        std::memcpy(b.SenseArea, sense.data(), std::min<std::size_t>(b.SRB_SenseLen, sense.size()));
        const BYTE status = outcome.Good ? SS_COMP : SS_ERR;
        // A request that asked to be told is told through its event also when it completes at
        // once, as a provider does: the caller may wait on the event whatever the call returned.
        void* event = (b.SRB_Flags & SRB_EVENT_NOTIFY) != 0 ? b.SRB_PostProc : nullptr;
        WriteSrbStatus(b.SRB_Status, status);
        platform::SetProviderEvent(event);
        return status;
    }
    {
        // The block is registered and marked pending before the completion is scheduled. The other
        // way round, Complete could run first, find no entry and drop the outcome, or have its
        // final status overwritten by SS_PENDING.
        std::lock_guard lock(mutex_);
        pending_.insert(&b);
        WriteSrbStatus(b.SRB_Status, SS_PENDING);
    }
    // A command that never completes gets no timer and stays in pending_ until it is aborted.
    // Otherwise the delays add up: 200 ms busy and an AsyncDelayMs of 5 give 205 ms in
    // asynchronous mode, 200 ms without it. The callback keeps the block's address, not a copy, so
    // the block must stay in place while it is pending.
    if (!outcome.NeverCompletes)
        platform::Clock().Schedule(outcome.BusyMs + (Asynchronous ? AsyncDelayMs : 0),
                                   [this, block = &b, outcome] { Complete(block, outcome); });
    return SS_PENDING;
}

void TSimAspiProvider::Complete(SRB_ExecSCSICmd* block, SCommandOutcome outcome)
{
    if (block == nullptr) return;
    std::lock_guard lock(mutex_);
    // An aborted request is no longer the provider's to touch.
    if (pending_.erase(block) == 0) return;
    const auto sense = outcome.SenseBytes();
    std::memcpy(block->SenseArea, sense.data(), std::min<std::size_t>(block->SRB_SenseLen, sense.size()));
    // Everything the request block says is read before the status is published: from then on the
    // block is the caller's again, who may already be filling it for its next command.
    // The event is known only by the handle the request carries, as a real provider knows it.
    void* event = (block->SRB_Flags & SRB_EVENT_NOTIFY) != 0 ? block->SRB_PostProc : nullptr;
    WriteSrbStatus(block->SRB_Status, outcome.Good ? SS_COMP : SS_ERR);
    // Signalled after the status is written, so a caller woken by the event finds the final status
    // in the block.
    platform::SetProviderEvent(event);
}

}  // namespace yfs::sim
