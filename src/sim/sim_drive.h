// SPDX-License-Identifier: MIT
#pragma once
// A simulated optical drive: identity, tray and disc, readiness with sense data, the event status
// command, START STOP UNIT, the vendor hardware-ID reply, the capability and checksum pages, the
// CVT block write, a flash memory with the flash protocol of its controller family, fault
// injection and a bounded command trace. It checks commands as a strict drive would and answers
// ILLEGAL REQUEST otherwise. It keeps its own time on the platform clock: after a download is
// committed it is busy writing for BusyMs, answering NOT READY with a progress word, and then
// starts its new firmware (the identity it carries, then UNIT ATTENTION 6/29/00).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal.h"
#include "sim/flash/sim_flash_memory.h"
#include "sim/sim_trace.h"

namespace yfs::sim {

class TSimFlashProtocol;

struct SCommandOutcome {
    bool Good = true;
    SSense Sense;
    std::uint32_t BusyMs = 0;       // how long the drive takes before it answers
    bool NeverCompletes = false;   // the drive never answers
    std::uint16_t Progress = 0;     // sense bytes 5-6, big-endian
    std::uint8_t ResponseCode = 0x70;  // sense byte 0: 70h, or F0h with the valid bit
    bool Vanished = false;         // the drive left the bus with this command
    std::array<std::uint8_t, 18> SenseBytes() const;
};

// A command the drive will fail: the nth (from 1) with this operation code and, when given,
// this function byte (byte 5 of a 5Ah vendor block), counted from the drive's first command.
struct SFault {
    std::uint8_t Opcode = 0;
    int Nth = 1;
    SSense Sense{0x05, 0x24, 0x00};
    bool NeverCompletes = false;
    std::optional<std::uint8_t> Function;
};

struct SCvtBlockWrite {
    std::uint16_t Word1 = 0, Word2 = 0;
    std::uint8_t Block = 0, Count = 0;
    std::uint16_t DataSum = 0;
};

class TSimDrive {
public:
    TSimDrive();
    ~TSimDrive();
    TSimDrive(TSimDrive&&) noexcept;
    TSimDrive& operator=(TSimDrive&&) noexcept;

    // Identity: INQUIRY fields, blank-padded by the drive.
    std::uint8_t DeviceType = 0x05;
    std::string Vendor = "YOVA";
    std::string Product = "DVD-RW YD-1608";
    std::string Revision = "1.00";
    std::string InquiryHardwareId;  // INQUIRY bytes 38-39
    std::string VendorInfo;         // INQUIRY bytes 40-45
    // The maker's drives answer the vendor hardware-ID query with a "YOVA" block.
    std::optional<std::string> VendorHardwareId;

    bool TrayOpen = false;
    bool DiscInTray = false;
    // Someone takes the disc out as soon as the tray opens (a demo's user).
    bool DiscTakenWhenOpened = false;
    int BecomingReadyCount = 0;  // TEST UNIT READY answers NOT READY, becoming ready, this often
    bool UnitAttentionPending = false;
    SSense UnitAttention{0x06, 0x28, 0x00};  // what the pending unit attention reports
    bool Gone = false;  // the drive has disappeared from the bus
    // A drive that answers with fewer bytes than asked: no reply is longer than this.
    std::uint32_t MaxReplyBytes = 0xFFFFFFFF;
    // Sense byte 0: 70h, or F0h (the valid bit set) as ATAPI drives send it.
    std::uint8_t SenseResponseCode = 0x70;

    // Vendor pages; none means the drive does not offer the page. With a flash the checksum page
    // reports the flash's checksum unless FirmwareChecksum says otherwise.
    std::optional<std::array<bool, 13>> CapabilityItems;  // items 1-12
    std::optional<std::uint16_t> FirmwareChecksum;

    // Flash. SetUpFlash gives the drive its flash memory and the protocol of a flash type ("1"
    // to "7" or "cvt"); the error text says what it could not set up.
    std::string SetUpFlash(const std::string& type, const SFlashSetup& setup);
    TSimFlash* Flash() { return flash_.get(); }
    TSimFlashProtocol* Protocol() { return protocol_.get(); }
    std::uint32_t BusyMs = 2000;            // time it writes a committed download
    std::optional<std::uint8_t> BusyAscq;   // NOT READY 04h/this while writing; the family's own by default
    bool BusyForever = false;               // never finishes writing
    bool Busy();                            // writing a committed download now
    int FirmwareStarts = 0;                 // times a new firmware started
    // The revision the drive reports once a new firmware has started, whatever the flash holds
    // (a drive whose new firmware names itself otherwise, or not at all).
    std::optional<std::string> RevisionAfterFlash;

    // Faults.
    std::vector<SFault> Faults;
    // Signals sent to this process as the command a fault entry names arrives (its sense unused),
    // before the drive runs it: a user's Ctrl-C, or the system's request to end, at a chosen
    // moment of a flash.
    std::vector<std::pair<SFault, platform::ESignal>> SignalsAt;
    // A lying write: the drive accepts a download and stores the byte at this flash address
    // inverted.
    std::optional<std::uint32_t> LyingWriteAddress;
    // The drive leaves the bus at its nth command (from 1) and answers nothing from then on.
    std::optional<std::uint64_t> VanishAtCommand;

    std::vector<SCvtBlockWrite> CvtBlocks;
    // Vendor commands of the flash protocols: an outcome when the handler takes the command.
    std::function<std::optional<SCommandOutcome>(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                                 EDataDirection direction)>
        VendorHandler;

    // The commands, one record each, the last Trace.Capacity() of them kept.
    TSimTrace Trace;
    int CommandCount(std::uint8_t opcode) const;
    std::uint64_t TotalCommands() const { return total_; }

    SCommandOutcome Execute(const std::uint8_t cdb[12], std::uint8_t* data, std::uint32_t length,
                            EDataDirection direction);

    // The full model text (vendor 8, product 16), as INQUIRY reports it.
    std::string ModelText() const;
    // Takes the identity the firmware in the flash carries, when it carries one.
    bool TakeIdentityFromFlash();

private:
    SCommandOutcome Run(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length, EDataDirection direction);
    SCommandOutcome Vendor5A(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length, EDataDirection direction);
    SCommandOutcome CvtBlock(const std::uint8_t* cdb, const std::uint8_t* data, std::uint32_t length,
                             EDataDirection direction);
    SCommandOutcome ReadFlash(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                              EDataDirection direction);
    SCommandOutcome WhileBusy();
    std::optional<SCommandOutcome> TakeFlashCommand(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                                    EDataDirection direction);
    std::array<int, 256> counts_{};
    std::map<std::uint16_t, int> functionCounts_;  // 5Ah << 8 | byte 5
    std::uint64_t total_ = 0;
    SCommandOutcome lastOutcome_;

    std::unique_ptr<TSimFlash> flash_;
    std::unique_ptr<TSimFlashProtocol> protocol_;
    std::optional<std::uint64_t> busySince_;
};

}  // namespace yfs::sim
