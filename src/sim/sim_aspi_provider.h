// SPDX-License-Identifier: MIT
#pragma once
// Simulated drives behind the two ASPI entry points, as an ASPI provider library presents them:
// each drive at its own adapter, target and LUN. As a real provider does, it answers SS_PENDING
// and completes the request later, through the event handle the request carries: on the clock's
// schedule, which on the real clock is a thread of its own. Asynchronous = false completes each
// request before the call returns (and still sets its event), as a provider may also do.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "drive/aspi.h"
#include "sim/sim_drive.h"
#include "sim/sim_record_ring.h"

namespace yfs::sim {

struct SProviderRequest {
    BYTE Command = 0;  // SC_GET_DEV_TYPE, SC_EXEC_SCSI_CMD or SC_ABORT_SRB
    BYTE Adapter = 0, Target = 0, Lun = 0, Flags = 0;
    DWORD Length = 0;
    const void* Block = nullptr;  // the request block; for an abort, the block it aborts
    std::array<BYTE, 12> Cdb{};
};

class TSimRequestLog : public TRecordRing<SProviderRequest> {
public:
    TSimRequestLog() : TRecordRing(4096) {}
    std::vector<std::string> Lines() const;
    std::string LastLine() const;
    static std::string Format(const SProviderRequest& request);
};

struct SSimTarget {
    BYTE Adapter = 0;
    BYTE Target = 0;
    BYTE Lun = 0;
    std::unique_ptr<TSimDrive> Drive;
};

class TSimAspiProvider {
public:
    TSimDrive& AddDrive(BYTE adapter, BYTE target, BYTE lun);
    // The drive at an address, gone or not; none when there is none.
    TSimDrive* Drive(BYTE adapter, BYTE target, BYTE lun);
    BYTE AdapterCount = 1;
    bool Asynchronous = true;  // the simulated drive's own busy time is asynchronous either way
    // How long after its arrival an asynchronous request completes (on top of the drive's busy time).
    std::uint32_t AsyncDelayMs = 0;
    // The drives are a demo's: the updater must not restart the computer for them.
    bool DeclinesRestart = false;

    DWORD GetASPI32SupportInfo();
    DWORD SendASPI32Command(void* block);

    // The requests the provider received, the last Requests.Capacity() of them kept; as lines
    // they read "GET_DEV_TYPE a:t:l", "EXEC a:t:l flags F len N block P cdb ..." and "ABORT P".
    TSimRequestLog Requests;
    // The file the request lines are also appended to, when set.
    std::string TraceFile;
    int PendingCount();

private:
    DWORD Exec(SRB_ExecSCSICmd& block);
    void Complete(SRB_ExecSCSICmd* block, SCommandOutcome outcome);
    void Log(const SProviderRequest& request);
    SSimTarget* Find(BYTE adapter, BYTE target, BYTE lun);

    std::vector<SSimTarget> targets_;
    std::mutex mutex_;
    std::set<SRB_ExecSCSICmd*> pending_;
};

}  // namespace yfs::sim
