// SPDX-License-Identifier: MIT
#pragma once
// ASPI for Win32 request blocks, shared with an ASPI provider library: byte-packed, fields in
// the published order. Pointer fields are pointer-sized, as the 64-bit published headers have
// them, so the byte offsets are those of a 32-bit build only up to the first pointer.

#include <cstddef>
#include <cstdint>

namespace yfs {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;

// Request codes.
inline constexpr BYTE SC_HA_INQUIRY = 0x00;
inline constexpr BYTE SC_GET_DEV_TYPE = 0x01;
inline constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;
inline constexpr BYTE SC_ABORT_SRB = 0x03;

// Request status.
inline constexpr BYTE SS_PENDING = 0x00;
inline constexpr BYTE SS_COMP = 0x01;
inline constexpr BYTE SS_ABORTED = 0x02;
inline constexpr BYTE SS_ERR = 0x04;
inline constexpr BYTE SS_INVALID_HA = 0x81;
inline constexpr BYTE SS_NO_DEVICE = 0x82;
inline constexpr BYTE SS_NO_ADAPTERS = 0xE8;

// Request flags.
inline constexpr BYTE SRB_DIR_IN = 0x08;
inline constexpr BYTE SRB_DIR_OUT = 0x10;
inline constexpr BYTE SRB_EVENT_NOTIFY = 0x40;

inline constexpr BYTE DTYPE_CDROM = 0x05;
inline constexpr BYTE DTYPE_UNKNOWN = 0x1F;

inline constexpr int SENSE_LEN = 18;

#pragma pack(push, 1)

struct SRB_Header {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
};

struct SRB_HAInquiry {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    BYTE HA_Unique[16];
    WORD HA_Rsvd1;
};

struct SRB_GDEVBlock {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    BYTE SRB_DeviceType;
    BYTE SRB_Rsvd1;
};

struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    void* SRB_PostProc;  // the completion event
    void* SRB_Rsvd2;
    BYTE SRB_Rsvd3[16];
    BYTE CDBByte[16];
    BYTE SenseArea[SENSE_LEN + 2];
};

struct SRB_Abort {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    void* SRB_ToAbort;
};

#pragma pack(pop)

static_assert(sizeof(SRB_HAInquiry) == 60);
static_assert(sizeof(SRB_GDEVBlock) == 12);
static_assert(sizeof(SRB_ExecSCSICmd) == 84 + 3 * (sizeof(void*) - 4));
// A 32-bit build (the one that meets a real ASPI library, which is 32-bit) has the published
// offsets throughout.
static_assert(sizeof(void*) != 4 ||
              (sizeof(SRB_ExecSCSICmd) == 84 && offsetof(SRB_ExecSCSICmd, SRB_BufLen) == 12 &&
               offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16 && offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 20 &&
               offsetof(SRB_ExecSCSICmd, SRB_CDBLen) == 21 && offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 24 &&
               offsetof(SRB_ExecSCSICmd, SRB_Rsvd2) == 28 && offsetof(SRB_ExecSCSICmd, SRB_Rsvd3) == 32 &&
               offsetof(SRB_ExecSCSICmd, CDBByte) == 48 && offsetof(SRB_ExecSCSICmd, SenseArea) == 64));
static_assert(sizeof(void*) != 4 || (sizeof(SRB_Abort) == 12 && offsetof(SRB_Abort, SRB_ToAbort) == 8));

// The two ASPI entry points.
using TGetASPI32SupportInfo = DWORD (*)();
using TSendASPI32Command = DWORD (*)(void* block);

// A request's status as the provider may write it from another thread.
inline BYTE ReadSrbStatus(const BYTE& status)
{
    return __atomic_load_n(&status, __ATOMIC_ACQUIRE);
}
inline void WriteSrbStatus(BYTE& status, BYTE value)
{
    __atomic_store_n(&status, value, __ATOMIC_RELEASE);
}

}  // namespace yfs
