#pragma once
// A simulated optical drive: identity, tray and disc, readiness with sense data, the event status
// command, START STOP UNIT, the vendor hardware-ID reply, the capability and checksum pages, the
// CVT block write, fault injection and a command trace. It checks commands as a strict drive
// would and answers ILLEGAL REQUEST otherwise. The flash protocols plug in through
// VendorHandler.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace yfs::sim {

enum class EDataDirection { None, In, Out };

struct SSense {
    std::uint8_t Key = 0;
    std::uint8_t Asc = 0;
    std::uint8_t Ascq = 0;
};

struct SCommandOutcome {
    bool Good = true;
    SSense Sense;
    std::uint32_t BusyMs = 0;       // how long the drive takes before it answers
    bool NeverCompletes = false;   // the drive never answers
    std::array<std::uint8_t, 18> SenseBytes() const;
};

// A command the drive will fail: the nth (from 1) with this operation code.
struct SFault {
    std::uint8_t Opcode = 0;
    int Nth = 1;
    SSense Sense{0x05, 0x24, 0x00};
    bool NeverCompletes = false;
};

struct SCvtBlockWrite {
    std::uint16_t Word1 = 0, Word2 = 0;
    std::uint8_t Block = 0, Count = 0;
    std::uint16_t DataSum = 0;
};

class TSimDrive {
public:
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
    int BecomingReadyCount = 0;  // TEST UNIT READY answers NOT READY, becoming ready, this often
    bool UnitAttentionPending = false;
    bool Gone = false;  // the drive has disappeared from the bus
    // A drive that answers with fewer bytes than asked: no reply is longer than this.
    std::uint32_t MaxReplyBytes = 0xFFFFFFFF;

    // Vendor pages; none means the drive does not offer the page.
    std::optional<std::array<bool, 13>> CapabilityItems;  // items 1-12
    std::optional<std::uint16_t> FirmwareChecksum;

    std::vector<SFault> Faults;
    std::vector<SCvtBlockWrite> CvtBlocks;
    // Vendor commands of the flash protocols: an outcome when the handler takes the command.
    std::function<std::optional<SCommandOutcome>(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                                 EDataDirection direction)>
        VendorHandler;

    // One line per command: CDB in hex, direction, length, then GOOD or CHECK key/ASC/ASCQ.
    std::vector<std::string> Trace;
    int CommandCount(std::uint8_t opcode) const;

    SCommandOutcome Execute(const std::uint8_t cdb[12], std::uint8_t* data, std::uint32_t length,
                            EDataDirection direction);

    // The full model text (vendor 8, product 16), as INQUIRY reports it.
    std::string ModelText() const;

private:
    SCommandOutcome Run(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length, EDataDirection direction);
    SCommandOutcome Vendor5A(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length, EDataDirection direction);
    SCommandOutcome CvtBlock(const std::uint8_t* cdb, const std::uint8_t* data, std::uint32_t length,
                             EDataDirection direction);
    std::vector<int> counts_ = std::vector<int>(256, 0);
    SSense lastSense_;
};

std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace yfs::sim
