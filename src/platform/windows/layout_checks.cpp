// SPDX-License-Identifier: MIT
// The pass-through request this program hands to Windows, held at compile time to the system's own
// header (both Windows targets) and, for the 32-bit build a user gets, to the published byte
// offsets. The ASPI request blocks are held to theirs in drive/aspi.h. Nothing here runs.

#include <cstddef>

#include "platform/scsi_pass_through.h"

namespace {

using Ours = yfs::platform::SCSI_PASS_THROUGH_DIRECT;
using OursWithSense = yfs::platform::SCSI_PASS_THROUGH_DIRECT_WITH_SENSE;
constexpr auto OurControlCode = yfs::platform::IOCTL_SCSI_PASS_THROUGH_DIRECT;
constexpr auto OurDataIn = yfs::platform::SCSI_IOCTL_DATA_IN;
constexpr auto OurDataOut = yfs::platform::SCSI_IOCTL_DATA_OUT;
constexpr auto OurDataUnspecified = yfs::platform::SCSI_IOCTL_DATA_UNSPECIFIED;

}  // namespace

#include <windows.h>
#include <ntddscsi.h>

namespace {

using System = ::SCSI_PASS_THROUGH_DIRECT;

// The pass-through request goes to the driver as it is: every field where the system has it.
static_assert(sizeof(Ours) == sizeof(System));
static_assert(alignof(Ours) == alignof(System));
static_assert(offsetof(Ours, Length) == offsetof(System, Length));
static_assert(offsetof(Ours, ScsiStatus) == offsetof(System, ScsiStatus));
static_assert(offsetof(Ours, PathId) == offsetof(System, PathId));
static_assert(offsetof(Ours, TargetId) == offsetof(System, TargetId));
static_assert(offsetof(Ours, Lun) == offsetof(System, Lun));
static_assert(offsetof(Ours, CdbLength) == offsetof(System, CdbLength));
static_assert(offsetof(Ours, SenseInfoLength) == offsetof(System, SenseInfoLength));
static_assert(offsetof(Ours, DataIn) == offsetof(System, DataIn));
static_assert(offsetof(Ours, DataTransferLength) == offsetof(System, DataTransferLength));
static_assert(offsetof(Ours, TimeOutValue) == offsetof(System, TimeOutValue));
static_assert(offsetof(Ours, DataBuffer) == offsetof(System, DataBuffer));
static_assert(offsetof(Ours, SenseInfoOffset) == offsetof(System, SenseInfoOffset));
static_assert(offsetof(Ours, Cdb) == offsetof(System, Cdb));
static_assert(sizeof(Ours::Cdb) == sizeof(System::Cdb));
static_assert(OurControlCode == IOCTL_SCSI_PASS_THROUGH_DIRECT);
static_assert(OurDataIn == SCSI_IOCTL_DATA_IN && OurDataOut == SCSI_IOCTL_DATA_OUT &&
              OurDataUnspecified == SCSI_IOCTL_DATA_UNSPECIFIED);

#if defined(_WIN64)
// The 64-bit driver reads the buffer pointer as 8 bytes: the structure grows to 56.
static_assert(sizeof(System) == 56 && offsetof(System, DataBuffer) == 24 && offsetof(System, Cdb) == 36);
#else
// The 32-bit request: the structure of 44 bytes, a filler word, the sense bytes at 48, 80 in all.
static_assert(sizeof(System) == 44 && offsetof(System, DataBuffer) == 20 && offsetof(System, SenseInfoOffset) == 24 &&
              offsetof(System, Cdb) == 28);
static_assert(offsetof(OursWithSense, SenseBuf) == 48 && sizeof(OursWithSense) == 80);
#endif
static_assert(yfs::platform::SenseBufOffset == offsetof(OursWithSense, SenseBuf));

}  // namespace
