#include "sim/sim_config.h"

#include <cstdlib>
#include <sstream>

namespace yfs::sim {

namespace {

bool ParseNumber(const std::string& text, int base, unsigned long& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, base);
    return end != nullptr && *end == '\0';
}

bool ParseSense(const std::string& text, SSense& sense)
{
    unsigned key = 0, asc = 0, ascq = 0;
    if (std::sscanf(text.c_str(), "%x/%x/%x", &key, &asc, &ascq) != 3) return false;
    sense = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(asc), static_cast<std::uint8_t>(ascq)};
    return true;
}

std::string Trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

struct SAddress {
    BYTE Adapter = 0;
    BYTE Target = 0;
    BYTE Lun = 0;
};

bool ApplyDriveKey(TSimDrive& drive, SAddress& target, const std::string& key, const std::string& value)
{
    unsigned long n = 0;
    if (key == "address") {
        unsigned a = 0, t = 0, l = 0;
        if (std::sscanf(value.c_str(), "%u:%u:%u", &a, &t, &l) != 3 || a > 255 || t > 7 || l > 7) return false;
        target.Adapter = static_cast<BYTE>(a);
        target.Target = static_cast<BYTE>(t);
        target.Lun = static_cast<BYTE>(l);
    } else if (key == "type") {
        if (!ParseNumber(value, 0, n) || n > 255) return false;
        drive.DeviceType = static_cast<std::uint8_t>(n);
    } else if (key == "vendor") {
        drive.Vendor = value;
    } else if (key == "product") {
        drive.Product = value;
    } else if (key == "revision") {
        drive.Revision = value;
    } else if (key == "vendor-info") {
        drive.VendorInfo = value;
    } else if (key == "inquiry-hardware-id") {
        drive.InquiryHardwareId = value;
    } else if (key == "hardware-id") {
        drive.VendorHardwareId = value;
    } else if (key == "tray") {
        if (value != "open" && value != "closed") return false;
        drive.TrayOpen = value == "open";
    } else if (key == "disc") {
        drive.DiscInTray = value == "1";
    } else if (key == "becoming-ready") {
        if (!ParseNumber(value, 10, n)) return false;
        drive.BecomingReadyCount = static_cast<int>(n);
    } else if (key == "capability") {
        std::array<bool, 13> items{};
        std::stringstream list(value);
        for (std::string item; std::getline(list, item, ',');) {
            if (!ParseNumber(Trim(item), 10, n) || n < 1 || n > 12) return false;
            items[n] = true;
        }
        drive.CapabilityItems = items;
    } else if (key == "checksum") {
        if (!ParseNumber(value, 0, n) || n > 0xFFFF) return false;
        drive.FirmwareChecksum = static_cast<std::uint16_t>(n);
    } else if (key == "fail" || key == "never-complete") {
        SFault fault;
        unsigned opcode = 0;
        int nth = 0;
        char sense[32] = {};
        const int fields = std::sscanf(value.c_str(), "%x:%d:%31s", &opcode, &nth, sense);
        if (fields < 2 || opcode > 255 || nth < 1) return false;
        fault.Opcode = static_cast<std::uint8_t>(opcode);
        fault.Nth = nth;
        fault.NeverCompletes = key == "never-complete";
        if (fields == 3 && !ParseSense(sense, fault.Sense)) return false;
        drive.Faults.push_back(fault);
    } else if (key == "gone") {
        drive.Gone = value == "1";
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string ConfigureSimProvider(TSimAspiProvider& provider, const std::string& text, const std::string& baseDirectory)
{
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    TSimDrive* drive = nullptr;
    SAddress address;
    std::vector<std::pair<TSimDrive*, SAddress>> drives;
    std::optional<unsigned long> adapters;
    auto finishDrive = [&] {
        if (drive != nullptr) drives.emplace_back(drive, address);
    };
    std::vector<std::unique_ptr<TSimDrive>> made;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line == "[drive]") {
            finishDrive();
            made.push_back(std::make_unique<TSimDrive>());
            drive = made.back().get();
            address = {};
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) return where + "expected key=value";
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (drive == nullptr) {
            unsigned long n = 0;
            if (key == "async") {
                provider.Asynchronous = value == "1";
            } else if (key == "trace") {
                provider.TraceFile = !value.empty() && value[0] != '/' ? baseDirectory + "/" + value : value;
            } else if (key == "adapters" && ParseNumber(value, 10, n) && n <= 255) {
                adapters = n;
            } else {
                return where + "unknown provider setting " + key;
            }
        } else if (!ApplyDriveKey(*drive, address, key, value)) {
            return where + "cannot use " + key + "=" + value;
        }
    }
    finishDrive();
    BYTE highest = 0;
    for (auto& [configured, at] : drives) {
        TSimDrive& placed = provider.AddDrive(at.Adapter, at.Target, at.Lun);
        placed = std::move(*configured);
        highest = std::max(highest, static_cast<BYTE>(at.Adapter + 1));
    }
    provider.AdapterCount = adapters ? static_cast<BYTE>(*adapters) : highest;
    return {};
}

}  // namespace yfs::sim
