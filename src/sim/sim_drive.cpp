#include "sim/sim_drive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace yfs::sim {

namespace {

constexpr SSense InvalidOpcode{0x05, 0x20, 0x00};
constexpr SSense InvalidField{0x05, 0x24, 0x00};
constexpr SSense MediumChanged{0x06, 0x28, 0x00};

SCommandOutcome Check(SSense sense)
{
    return {false, sense, 0, false};
}

// Copies a reply into the caller's buffer, no further than both lengths allow.
void Reply(std::uint8_t* data, std::uint32_t length, const std::uint8_t* reply, std::size_t size)
{
    if (data != nullptr) std::memcpy(data, reply, std::min<std::size_t>(length, size));
}

void PutText(std::uint8_t* at, const std::string& text, std::size_t width, char pad)
{
    for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
}

bool IsVendorSigned(const std::uint8_t* cdb)
{
    return cdb[3] == 'Y' && cdb[4] == 'O';
}

}  // namespace

std::array<std::uint8_t, 18> SCommandOutcome::SenseBytes() const
{
    std::array<std::uint8_t, 18> bytes{};
    if (Good) return bytes;
    bytes[0] = 0x70;
    bytes[2] = Sense.Key;
    bytes[7] = 10;
    bytes[12] = Sense.Asc;
    bytes[13] = Sense.Ascq;
    return bytes;
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count)
{
    std::string text;
    char hex[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += hex;
    }
    return text;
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

SCommandOutcome TSimDrive::Execute(const std::uint8_t cdb[12], std::uint8_t* data, std::uint32_t length,
                                   EDataDirection direction)
{
    const int nth = ++counts_[cdb[0]];
    SCommandOutcome outcome;
    const auto fault = std::find_if(Faults.begin(), Faults.end(),
                                    [&](const SFault& f) { return f.Opcode == cdb[0] && f.Nth == nth; });
    if (fault != Faults.end()) {
        outcome = Check(fault->Sense);
        outcome.NeverCompletes = fault->NeverCompletes;
    } else if (UnitAttentionPending && cdb[0] != 0x03 && cdb[0] != 0x12) {
        UnitAttentionPending = false;
        outcome = Check(MediumChanged);
    } else {
        const std::uint32_t room = direction == EDataDirection::In ? std::min(length, MaxReplyBytes) : length;
        outcome = Run(cdb, data, room, direction);
    }
    if (!outcome.Good) lastSense_ = outcome.Sense;
    const char* dir = direction == EDataDirection::In ? "in" : direction == EDataDirection::Out ? "out" : "none";
    char result[48];
    if (outcome.Good)
        std::snprintf(result, sizeof result, "GOOD");
    else
        std::snprintf(result, sizeof result, "CHECK %X/%02X/%02X", outcome.Sense.Key, outcome.Sense.Asc,
                      outcome.Sense.Ascq);
    Trace.push_back(HexBytes(cdb, 12) + " " + dir + " " + std::to_string(length) + " " + result +
                    (outcome.NeverCompletes ? " NEVER-COMPLETES" : ""));
    return outcome;
}

SCommandOutcome TSimDrive::Run(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                               EDataDirection direction)
{
    switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
        if (TrayOpen) return Check({0x02, 0x3A, 0x02});
        if (!DiscInTray) return Check({0x02, 0x3A, 0x01});
        if (BecomingReadyCount > 0) {
            --BecomingReadyCount;
            return Check({0x02, 0x04, 0x01});
        }
        return {};
    case 0x03: {  // REQUEST SENSE
        SCommandOutcome last{false, lastSense_};
        const auto bytes = last.SenseBytes();
        Reply(data, std::min<std::uint32_t>(length, cdb[4]), bytes.data(), bytes.size());
        lastSense_ = {};
        return {};
    }
    case 0x12: {  // INQUIRY
        if (direction != EDataDirection::In || (cdb[1] & 0x01) != 0) return Check(InvalidField);
        std::uint8_t reply[96] = {};
        reply[0] = DeviceType;
        reply[1] = 0x80;
        reply[3] = 0x32;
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
        if ((cdb[4] & 0x02) != 0) TrayOpen = (cdb[4] & 0x01) == 0;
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
    case 0xFA: return CvtBlock(cdb, data, length, direction);
    default:
        if (VendorHandler) {
            if (auto handled = VendorHandler(cdb, data, length, direction)) return *handled;
        }
        return Check(InvalidOpcode);
    }
}

SCommandOutcome TSimDrive::Vendor5A(const std::uint8_t* cdb, std::uint8_t* data, std::uint32_t length,
                                    EDataDirection direction)
{
    if (IsVendorSigned(cdb) && direction == EDataDirection::In) {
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
                if (!(*CapabilityItems)[static_cast<std::size_t>(item)]) continue;
                if (item <= 8)
                    reply[5] |= static_cast<std::uint8_t>(1 << (item - 1));
                else
                    reply[6] |= static_cast<std::uint8_t>(1 << (item - 9));
            }
            Reply(data, length, reply, sizeof reply);
            return {};
        }
        if (cdb[2] == 0x34 && cdb[5] == 0x0B && FirmwareChecksum) {
            std::uint8_t reply[8] = {'Y', 'O', 6};
            reply[6] = static_cast<std::uint8_t>(*FirmwareChecksum >> 8);
            reply[7] = static_cast<std::uint8_t>(*FirmwareChecksum);
            Reply(data, length, reply, sizeof reply);
            return {};
        }
    }
    if (VendorHandler) {
        if (auto handled = VendorHandler(cdb, data, length, direction)) return *handled;
    }
    return Check(InvalidField);
}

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
    for (std::uint32_t i = 0; i < length; ++i) write.DataSum = static_cast<std::uint16_t>(write.DataSum + data[i]);
    CvtBlocks.push_back(write);
    return {};
}

}  // namespace yfs::sim
