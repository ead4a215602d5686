// SPDX-License-Identifier: MIT
#pragma once
// The built-in ASPI-compatible adapter over the platform's SCSI pass-through: every CD-ROM drive
// letter is presented as a host adapter of its own, at target 0, LUN 0, and every request
// completes before the call returns.

#include <array>
#include <cstdint>

#include "drive/aspi.h"
#include "platform/scsi_pass_through.h"

namespace yfs {

struct SPassThroughDrive {
    BYTE Adapter = 0;
    BYTE Target = 0;
    BYTE Lun = 0;
    BYTE Letter = 0;
    std::uint32_t InUse = 0;
    platform::HANDLE Handle = platform::INVALID_HANDLE_VALUE;
    std::array<BYTE, 36> InquiryData{};
};

inline constexpr int PassThroughLetterCount = 26;

class TPassThroughAdapter {
public:
    // Finds the drives; the number found. Only the first call does anything; later calls give 0.
    int PassThroughInit();
    DWORD PassThroughSupportInfo() const;
    DWORD PassThroughSendCommand(void* block);
std::uint32_t PassThroughLastCallError();

    // The system's error of the last command's failed control call (or of the open before it);
    // 0 when the last command's call went through.
    std::uint32_t LastCallError() const { return lastCallError_; }

    const SPassThroughDrive& Drive(int letter) const { return drives_[static_cast<std::size_t>(letter)]; }
    BYTE AdapterCount() const { return adapterCount_; }

private:
    platform::HANDLE PassThroughOpenDrive(int letter);
    void PassThroughInquireDrive(int letter, SPassThroughDrive& row);
    BYTE PassThroughCountAdapters() const;
    DWORD PassThroughHaInquiry(SRB_HAInquiry& block);
    DWORD PassThroughGetDeviceType(SRB_GDEVBlock& block);
    DWORD PassThroughExecCommand(SRB_ExecSCSICmd& block, bool retried);
    int PassThroughFindDrive(BYTE adapter, BYTE target, BYTE lun) const;

    BYTE adapterCount_ = 0;
    std::array<SPassThroughDrive, PassThroughLetterCount> drives_{};
    bool initialised_ = false;
    std::uint32_t lastCallError_ = 0;
};

// A transport's options that start this adapter instead of the process's own (tests, benchmarks).
struct STransportOptions;
void UseAdapter(STransportOptions& options, TPassThroughAdapter& adapter);

// The process's adapter and its two entry points, with the signatures of the ASPI library's.
TPassThroughAdapter& BuiltInPassThroughAdapter();
int PassThroughInit();
DWORD PassThroughSupportInfo();
DWORD PassThroughSendCommand(void* block);
std::uint32_t PassThroughLastCallError();

}  // namespace yfs
