// SPDX-License-Identifier: MIT
#include "sim/sim_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "sim/flash/sim_flash_protocol.h"
#include "sim/sim_firmware_identity.h"

namespace yfs::sim {

namespace {

constexpr SSense InvalidOpcode{0x05, 0x20, 0x00};
constexpr SSense InvalidField{0x05, 0x24, 0x00};
constexpr SSense PowerOnReset{0x06, 0x29, 0x00};
constexpr std::uint32_t ReadPieceLength = 256;

SCommandOutcome Check(SSense sense)
{
    return {false, sense, 0, false};
}

// Copies a reply into the caller's buffer, no further than both lengths allow.
void Reply(std::uint8_t* data, std::uint32_t length, const std::uint8_t* reply, std::size_t size)
{
    if (data != nullptr) std::memcpy(data, reply, std::min<std::size_t>(length, size));
}

// Fills a field of fixed width: "1.0" in four bytes is followed by one pad character, and a longer
// text is cut.
void PutText(std::uint8_t* at, const std::string& text, std::size_t width, char pad)
{
    for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
}

bool IsVendorSigned(const std::uint8_t* cdb)
{
    return cdb[3] == 'Y' && cdb[4] == 'O';
}

}  // namespace

TSimDrive::TSimDrive() = default;
TSimDrive::~TSimDrive() = default;
TSimDrive::TSimDrive(TSimDrive&&) noexcept = default;
// Placing a configured drive uses this move, member by member, so a member must not point back
// into the drive it belongs to.
TSimDrive& TSimDrive::operator=(TSimDrive&&) noexcept = default;

// A good outcome gives all zeros, which reads as no sense. Otherwise the progress goes in with its
// high byte first, and byte 7 tells how many bytes follow it: 18 less the first 8 is 10.
std::array<std::uint8_t, 18> SCommandOutcome::SenseBytes() const
{
    std::array<std::uint8_t, 18> bytes{};
    if (Good) return bytes;
    bytes[0] = ResponseCode;
    bytes[2] = Sense.Key;
    bytes[5] = static_cast<std::uint8_t>(Progress >> 8);
    bytes[6] = static_cast<std::uint8_t>(Progress);
    bytes[7] = 10;
    bytes[12] = Sense.Asc;
    bytes[13] = Sense.Ascq;
    return bytes;
}

std::string TSimDrive::ModelText() const
{
    std::string model(24, ' ');
    for (std::size_t i = 0; i < 8 && i < Vendor.size(); ++i) model[i] = Vendor[i];
    for (std::size_t i = 0; i < 16 && i < Product.size(); ++i) model[8 + i] = Product[i];
    return model;
}

int TSimDrive::CommandCount(std::uint8_t opcode) const
{
    return counts_[opcode];
}

// Builds the protocol and the flash in locals and takes them over once both have succeeded, so an
// error leaves the drive as it was. A write still running on the old flash is forgotten.
std::string TSimDrive::SetUpFlash(const std::string& type, const SFlashSetup& setup)
{
    auto protocol = MakeFlashProtocol(type);
    if (!protocol) return "unknown flash type " + type;
    auto flash = std::make_unique<TSimFlash>();
    if (std::string error = flash->SetUp(setup); !error.empty()) return error;
    flash_ = std::move(flash);
    protocol_ = std::move(protocol);
    busySince_.reset();
    TakeIdentityFromFlash();
    return {};
}

// Changes nothing and returns false when there is no flash or no identity in it, so the present
// names stay. The hardware ID of the vendor block is replaced only when the firmware carries one.
bool TSimDrive::TakeIdentityFromFlash()
{
    if (!flash_) return false;
    const auto& bytes = flash_->Bytes();
    const auto identity = FindFirmwareIdentity(bytes.data(), bytes.size(), protocol_->RevisionFromSecondTemplate());
    if (!identity) return false;
    Vendor = identity->Vendor;
    Product = identity->Product;
    Revision = identity->Revision;
    VendorInfo = identity->VendorInfo;
    InquiryHardwareId = identity->InquiryHardwareId;
    if (identity->BlockHardwareId) VendorHardwareId = identity->BlockHardwareId;
    return true;
}

// More than a query: no timer ends the busy time, so the first call after it has passed starts the
// new firmware. With BusyMs 2000 the drive is busy at 1999 ms and done at 2000.
bool TSimDrive::Busy()
{
    if (!busySince_) return false;
    if (BusyForever || platform::Clock().NowMs() - *busySince_ < BusyMs) return true;
    // Written: the new firmware starts.
    busySince_.reset();
    ++FirmwareStarts;
    TakeIdentityFromFlash();
    // Comes after the identity from the flash so that this revision wins.
    if (RevisionAfterFlash) Revision = *RevisionAfterFlash;
    UnitAttentionPending = true;
    UnitAttention = PowerOnReset;
    return false;
}

// Needs busySince_ and protocol_ to be set, which holds after Busy() has returned true.
SCommandOutcome TSimDrive::WhileBusy()
{
    const std::uint64_t elapsed = platform::Clock().NowMs() - *busySince_;
    SCommandOutcome outcome = Check({0x02, 0x04, BusyAscq.value_or(protocol_->BusyAscq())});
    // 500 of 2000 ms gives 500 * 65535 / 2000 = 16383. The cap and the test for zero matter with
    // BusyForever, where the time runs past BusyMs and BusyMs may be 0.
    outcome.Progress =
        BusyMs == 0 ? 0xFFFF : static_cast<std::uint16_t>(std::min<std::uint64_t>(elapsed * 0xFFFF / BusyMs, 0xFFFF));
    return outcome;
}

// The first of these that applies gives the answer: a vanished drive, a fault, the busy time, a
// pending unit attention, and last the command itself through Run. A command that meets a fault
// therefore does not reach Run. Counting and the trace cover each command, whatever its answer.
SCommandOutcome TSimDrive::Execute(const std::uint8_t cdb[12], std::uint8_t* data, std::uint32_t length,
                                   EDataDirection direction)
{
    ++total_;
    const int nth = ++counts_[cdb[0]];
    const std::uint16_t function = static_cast<std::uint16_t>(cdb[0] << 8 | cdb[5]);
    // Vendor blocks count per function too, for faults that name one.
    const int nthOfFunction = cdb[0] == 0x5A ? ++functionCounts_[function] : 0;
    SCommandOutcome outcome;
    const auto names = [&](const SFault& f) {
        // A fault with a function compares with the count for that opcode and byte 5: "5A.A0:2"
        // meets the second A0h block even when it is the fifth 5Ah command.
        return f.Opcode == cdb[0] && (f.Function ? *f.Function == cdb[5] && f.Nth == nthOfFunction : f.Nth == nth);
    };
    for (const auto& [at, which] : SignalsAt)
        if (names(at)) platform::RaiseSignal(which);
    const auto fault = std::find_if(Faults.begin(), Faults.end(), names);
    if (Gone || (VanishAtCommand && total_ >= *VanishAtCommand)) {
        Gone = true;
        outcome = Check({0x02, 0x04, 0x00});
        outcome.Vanished = true;
    } else if (fault != Faults.end()) {
        outcome = Check(fault->Sense);
        outcome.NeverCompletes = fault->NeverCompletes;
    } else if (Busy() && cdb[0] != 0x03 && cdb[0] != 0x12) {
        // Busy() stands first in the condition so that it also runs for INQUIRY and REQUEST SENSE;
        // an INQUIRY after the write thus already reports the new firmware.
        outcome = WhileBusy();
    } else if (UnitAttentionPending && cdb[0] != 0x03 && cdb[0] != 0x12) {
        // Reported once. INQUIRY and REQUEST SENSE go past it and leave it pending.
        UnitAttentionPending = false;
        outcome = Check(UnitAttention);
    } else {
        const std::uint32_t room = direction == EDataDirection::In ? std::min(length, MaxReplyBytes) : length;
        outcome = Run(cdb, data, room, direction);
    }
    outcome.ResponseCode = SenseResponseCode;
    // A later good command does not clear this; REQUEST SENSE does, after reading it.
    if (!outcome.Good) lastOutcome_ = outcome;
    STraceRecord record;
    std::memcpy(record.Cdb.data(), cdb, record.Cdb.size());
    record.Direction = direction;
    record.Length = length;
    record.Good = outcome.Good;
    record.Sense = outcome.Sense;
    record.NeverCompletes = outcome.NeverCompletes;
    Trace.Add(record);
    return outcome;
}

// No value means that the command is not one of the flash's, and Run goes on with its own table. A
// commit starts the busy time but is itself answered at once.
std::optional<SCommandOutcome> TSimDrive::TakeFlashCommand(const std::uint8_t* cdb, std::uint8_t* data,
                                                           std::uint32_t length, EDataDirection direction)
{
    if (!protocol_) return std::nullopt;
    flash_->LyingAddress = LyingWriteAddress;
    const auto answer = protocol_->Take({cdb, data, length, direction}, *flash_);
    if (!answer) return std::nullopt;
    if (answer->Committed) busySince_ = platform::Clock().NowMs();
    return answer->Good ? SCommandOutcome{} : Check(answer->Sense);
}

SCommandOutcome TSimDrive::Run(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                               EDataDirection direction)
{
    if (auto flashed = TakeFlashCommand(cdb, data, length, direction)) {
        // The block is recorded in CvtBlocks here too; the answer stays the protocol's.
        if (flashed->Good && cdb[0] == 0xFA) CvtBlock(cdb, data, length, direction);
        return *flashed;
    }
    switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
        if (TrayOpen) return Check({0x02, 0x3A, 0x02});
        if (!DiscInTray) return Check({0x02, 0x3A, 0x01});
        // With becoming-ready=2, two checks with a disc in the closed tray fail before the third
        // succeeds.
        if (BecomingReadyCount > 0) {
            --BecomingReadyCount;
            return Check({0x02, 0x04, 0x01});
        }
        return {};
    case 0x03: {  // REQUEST SENSE
        const auto bytes = lastOutcome_.SenseBytes();
        Reply(data, std::min<std::uint32_t>(length, cdb[4]), bytes.data(), bytes.size());
        lastOutcome_ = {};
        return {};
    }
    case 0x12: {  // INQUIRY
        if (direction != EDataDirection::In || (cdb[1] & 0x01) != 0) return Check(InvalidField);
        std::uint8_t reply[96] = {};
        reply[0] = DeviceType;
        reply[1] = 0x80;
        reply[3] = 0x32;
        // 96 - 5 = 91, the bytes that follow this one.
        reply[4] = sizeof reply - 5;
        PutText(reply + 8, Vendor, 8, ' ');
        PutText(reply + 16, Product, 16, ' ');
        PutText(reply + 32, Revision, 4, ' ');
        PutText(reply + 38, InquiryHardwareId, 2, '\0');
        PutText(reply + 40, VendorInfo, 6, '\0');
        Reply(data, std::min<std::uint32_t>(length, cdb[4]), reply, sizeof reply);
        return {};
    }
    case 0x1B:  // START STOP UNIT
        // Bit 1 asks for a tray move and bit 0 gives its direction: 2 opens, 3 closes, while 0 and
        // 1 leave the tray as it is.
        if ((cdb[4] & 0x02) != 0) TrayOpen = (cdb[4] & 0x01) == 0;
        if (TrayOpen && DiscTakenWhenOpened) DiscInTray = false;
        return {};
    case 0x4A: {  // GET EVENT STATUS NOTIFICATION, polled
        if ((cdb[1] & 0x01) == 0 || direction != EDataDirection::In) return Check(InvalidField);
        std::uint8_t reply[8] = {0x00, 0x06, 0x04, 0x50, 0x00, 0x00, 0x00, 0x00};
        if ((cdb[4] & 0x10) == 0) reply[2] = 0x80;  // no class asked for that the drive has
        reply[5] = static_cast<std::uint8_t>((TrayOpen ? 0x01 : 0x00) | (DiscInTray && !TrayOpen ? 0x02 : 0x00));
        const std::uint32_t allocation = static_cast<std::uint32_t>(cdb[7] << 8 | cdb[8]);
        Reply(data, std::min(length, allocation), reply, sizeof reply);
        return {};
    }
    case 0x5A: return Vendor5A(cdb, data, length, direction);
    case 0xFA:
        // A drive with a flash of another family does not know the CVT block write.
        if (protocol_) return Check(InvalidOpcode);
        return CvtBlock(cdb, data, length, direction);
    default:
        if (VendorHandler) {
            if (auto handled = VendorHandler(cdb, data, length, direction)) return *handled;
        }
        return Check(InvalidOpcode);
    }
}

SCommandOutcome TSimDrive::ReadFlash(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                     EDataDirection direction)
{
    // 5A 00 38 "YO" 11 offsetHi offsetLo 00 bank 00 00: 256 bytes of the flash.
    if (cdb[1] != 0x00 || cdb[7] != 0x00 || cdb[8] != 0x00 || cdb[10] != 0x00 || cdb[11] != 0x00 ||
        direction != EDataDirection::In || length != ReadPieceLength || data == nullptr)
        return Check(InvalidField);
    // Bank 1Fh with high offset 80h gives 1F8000h. The low offset byte has to be 0, so a piece
    // starts on a 256-byte boundary.
    const std::uint32_t address = static_cast<std::uint32_t>(cdb[9]) << 16 | static_cast<std::uint32_t>(cdb[6]) << 8;
    if (!flash_->Read(address, data, ReadPieceLength)) return Check({0x05, 0x21, 0x00});
    return {};
}

// Gets the 5Ah commands that the flash protocol did not take. A page answers when the drive has
// the data for it; otherwise VendorHandler may, and failing that the answer is an invalid field,
// not an invalid opcode.
SCommandOutcome TSimDrive::Vendor5A(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                    EDataDirection direction)
{
    if (IsVendorSigned(cdb) && direction == EDataDirection::In) {
        if (cdb[2] == 0x38 && cdb[5] == 0x11 && flash_) return ReadFlash(cdb, data, length, direction);
        if (cdb[2] == 0x38 && cdb[5] == 0x10 && VendorHardwareId) {
            std::uint8_t reply[20] = {'Y', 'O', 'V', 'A'};
            reply[16] = 'H';
            reply[17] = 'W';
            PutText(reply + 18, *VendorHardwareId, 2, '\0');
            Reply(data, length, reply, sizeof reply);
            return {};
        }
        if (cdb[2] == 0x34 && cdb[5] == 0x00 && CapabilityItems) {
            std::uint8_t reply[16] = {'Y', 'O', 14};
            for (int item = 1; item <= 12; ++item) {
                // Items 1 to 8 are the bits of byte 5, and 9 to 12 are bits 0 to 3 of byte 6: item
                // 3 sets 04h in byte 5, item 11 sets 04h in byte 6.
                if (!(*CapabilityItems)[static_cast<std::size_t>(item)]) continue;
                if (item <= 8)
                    reply[5] |= static_cast<std::uint8_t>(1 << (item - 1));
                else
                    reply[6] |= static_cast<std::uint8_t>(1 << (item - 9));
            }
            Reply(data, length, reply, sizeof reply);
            return {};
        }
        if (cdb[2] == 0x34 && cdb[5] == 0x0B && (FirmwareChecksum || flash_)) {
            // The configured checksum wins, so a drive can report one that differs from its flash.
            const std::uint16_t checksum = FirmwareChecksum ? *FirmwareChecksum : flash_->Checksum();
            std::uint8_t reply[8] = {'Y', 'O', 6};
            reply[6] = static_cast<std::uint8_t>(checksum >> 8);
            reply[7] = static_cast<std::uint8_t>(checksum);
            Reply(data, length, reply, sizeof reply);
            return {};
        }
    }
    if (VendorHandler) {
        if (auto handled = VendorHandler(cdb, data, length, direction)) return *handled;
    }
    return Check(InvalidField);
}

// Keeps a record of the block in CvtBlocks, with the byte sum in place of the data itself. The
// words have their low byte first, so bytes 34h 12h give 1234h. A malformed block is refused and
// leaves no record.
SCommandOutcome TSimDrive::CvtBlock(const std::uint8_t* cdb, const std::uint8_t* data, std::uint32_t length,
                                    EDataDirection direction)
{
    // Each word stands twice; byte 6 is always 1; one whole 16 KiB block goes to the drive.
    const bool wellFormed = cdb[6] == 0x01 && std::memcmp(cdb + 1, cdb + 7, 4) == 0 &&
                            direction == EDataDirection::Out && length == 16384 && data != nullptr;
    if (!wellFormed) return Check(InvalidField);
    SCvtBlockWrite write;
    write.Word1 = static_cast<std::uint16_t>(cdb[1] | cdb[2] << 8);
    write.Word2 = static_cast<std::uint16_t>(cdb[3] | cdb[4] << 8);
    write.Block = cdb[5];
    write.Count = cdb[11];
    write.DataSum = ByteSum16(data, length);
    CvtBlocks.push_back(write);
    return {};
}

}  // namespace yfs::sim
