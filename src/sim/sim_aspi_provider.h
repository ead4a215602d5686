#pragma once
// Simulated drives behind the two ASPI entry points, as an ASPI provider library presents them:
// each drive at its own adapter, target and LUN. Commands run at once; with asynchronous
// completion the provider answers SS_PENDING and completes the request later through its event,
// on the clock's schedule, as a real provider completes from its own thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "drive/aspi.h"
#include "sim/sim_drive.h"

namespace yfs::sim {

struct SSimTarget {
    BYTE Adapter = 0;
    BYTE Target = 0;
    BYTE Lun = 0;
    std::unique_ptr<TSimDrive> Drive;
};

class TSimAspiProvider {
public:
    TSimDrive& AddDrive(BYTE adapter, BYTE target, BYTE lun);
    BYTE AdapterCount = 1;
    bool Asynchronous = false;

    DWORD GetASPI32SupportInfo();
    DWORD SendASPI32Command(void* block);

    // Every request the provider received, one line each; aborts name the block they abort.
    std::vector<std::string> Requests;
    // The file the request lines are also appended to, when set.
    std::string TraceFile;
    int PendingCount();

private:
    DWORD Exec(SRB_ExecSCSICmd& block);
    void Complete(SRB_ExecSCSICmd* block, SCommandOutcome outcome);
    void Log(const std::string& line);
    SSimTarget* Find(BYTE adapter, BYTE target, BYTE lun);

    std::vector<SSimTarget> targets_;
    std::mutex mutex_;
    std::set<SRB_ExecSCSICmd*> pending_;
};

}  // namespace yfs::sim
