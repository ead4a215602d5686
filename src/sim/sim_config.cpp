// SPDX-License-Identifier: MIT
#include "sim/sim_config.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "platform/file_names.h"
#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

namespace {

// Accepts a text only when the number uses all of it, so "12x" fails, and refuses an empty one,
// which strtoul would turn into 0. A leading minus is refused because strtoul would wrap it round
// to a large value. With base 0 the prefix picks the base: "0x10" is 16, "010" is 8.
bool ParseNumber(const std::string& text, int base, unsigned long& value)
{
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, base);
    return end != nullptr && *end == '\0';
}

// Cuts the unit off, has ParseNumber read the rest and multiplies: "2M" leaves "2" and gives
// 2097152. Base 0 also allows hex. A lone "K" leaves an empty text, which ParseNumber refuses.
bool ParseSize(const std::string& text, unsigned long& value)
{
    if (text.empty()) return false;
    const char unit = text.back();
    const unsigned long scale = unit == 'K' || unit == 'k' ? 1024ul : unit == 'M' || unit == 'm' ? 1024ul * 1024 : 1;
    if (!ParseNumber(scale == 1 ? text : text.substr(0, text.size() - 1), 0, value)) return false;
    value *= scale;
    return value <= 0xFFFFFFFFul;
}

// Reads three hex numbers, so "3/0C/00" gives 3, 12 and 0. The %c after them catches trailing
// text: "3/0C/00x" converts four items instead of three and fails. The key is limited to 15
// because it is a four-bit value. sense is written on success only.
bool ParseSense(const std::string& text, SSense& sense)
{
    unsigned key = 0, asc = 0, ascq = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%x/%x/%x%c", &key, &asc, &ascq, &rest) != 3 || key > 15 || asc > 255 ||
        ascq > 255)
        return false;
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

// A relative path is taken from the configuration's folder, with the system's own separator.
std::string Resolve(const std::string& path, const std::string& baseDirectory)
{
    // An empty path stays empty, so an unset file name does not become the folder itself. The
    // separate test for a slash is needed on Windows, where a path such as "/tmp/x" names no drive
    // and does not count as absolute.
    if (path.empty() || platform::PathFromUtf8(path).is_absolute() || path[0] == '/') return path;
    return platform::Utf8FromPath(platform::PathFromUtf8(baseDirectory) / platform::PathFromUtf8(path));
}

// Gathers one [drive] section while its lines are read. Plain settings go straight into Drive; the
// flash setup, the sum check and the trace limit wait here until FinishDrive runs at the end of
// the section, so a flash key may stand before flash-type.
struct SDriveEntry {
    std::unique_ptr<TSimDrive> Drive = std::make_unique<TSimDrive>();
    BYTE Adapter = 0, Target = 0, Lun = 0;
    // Counts from A = 0, so letter=D gives 3. It stays -1 without a letter key, which the
    // pass-through attachment refuses and the ASPI provider does not look at.
    int Letter = -1;
    std::string FlashType;
    SFlashSetup Flash;
    std::optional<bool> CheckImageSum;
    std::optional<std::size_t> TraceLimit;
    int Line = 0;
};

// "OP[.FN]:N[:K/ASC/ASCQ]"
bool ParseFault(const std::string& value, bool neverCompletes, SFault& fault)
{
    // The third read has no delimiter and takes the rest of the text. "5A.A0:2:3/0C/00" splits
    // into "5A.A0", "2" and "3/0C/00"; with "00:2" the sense stays empty, which is valid.
    std::stringstream parts(value);
    std::string kind, nth, sense;
    std::getline(parts, kind, ':');
    std::getline(parts, nth, ':');
    std::getline(parts, sense);
    unsigned long opcode = 0, function = 0, n = 0;
    const auto dot = kind.find('.');
    if (!ParseNumber(kind.substr(0, dot), 16, opcode) || opcode > 255) return false;
    if (dot != std::string::npos) {  // a function byte names a kind of vendor block only
        if (opcode != 0x5A || !ParseNumber(kind.substr(dot + 1), 16, function) || function > 255) return false;
        fault.Function = static_cast<std::uint8_t>(function);
    }
    // Counting starts at 1 because TSimDrive::Execute raises its counters before it compares them
    // with Nth. The upper limit is what fits the cast to int.
    if (!ParseNumber(nth, 10, n) || n < 1 || n > 0x7FFFFFFF) return false;
    fault.Opcode = static_cast<std::uint8_t>(opcode);
    fault.Nth = static_cast<int>(n);
    fault.NeverCompletes = neverCompletes;
    return sense.empty() || ParseSense(sense, fault.Sense);
}

// Gets the keys that ApplyDriveKey does not know. False covers an unknown key and a bad value
// alike, and Parse turns both into the same error. The flash settings are collected in the entry,
// as the flash is built in FinishDrive.
bool ApplyFlashKey(SDriveEntry& entry, const std::string& key, const std::string& value,
                   const std::string& baseDirectory)
{
    TSimDrive& drive = *entry.Drive;
    unsigned long n = 0;
    if (key == "flash-type") {
        entry.FlashType = value;
    } else if (key == "flash-size") {
        if (!ParseSize(value, n)) return false;
        entry.Flash.Size = static_cast<std::uint32_t>(n);
    } else if (key == "flash-reserved") {
        std::stringstream list(value);
        for (std::string item; std::getline(list, item, ',');) {
            const auto plus = item.find('+');
            unsigned long address = 0, length = 0;
            if (plus == std::string::npos || !ParseSize(Trim(item.substr(0, plus)), address) ||
                !ParseSize(Trim(item.substr(plus + 1)), length))
                return false;
            entry.Flash.Reserved.push_back({static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(length)});
        }
    } else if (key == "flash-file") {
        entry.Flash.StateFile = Resolve(value, baseDirectory);
    } else if (key == "flash-init") {
        // Clearing first lets a later "zeros" or "ff" replace a file named by an earlier
        // flash-init line.
        entry.Flash.InitFile.clear();
        if (value == "zeros")
            entry.Flash.Fill = 0x00;
        else if (value == "ff")
            entry.Flash.Fill = 0xFF;
        else
            entry.Flash.InitFile = Resolve(value, baseDirectory);
    } else if (key == "check-image-sum") {
        if (value != "0" && value != "1") return false;
        entry.CheckImageSum = value == "1";
    } else if (key == "busy-ms") {
        if (!ParseNumber(value, 10, n) || n > 0xFFFFFFFFul) return false;
        drive.BusyMs = static_cast<std::uint32_t>(n);
    } else if (key == "busy-ascq") {
        if (!ParseNumber(value, 0, n) || n > 255) return false;
        drive.BusyAscq = static_cast<std::uint8_t>(n);
    } else if (key == "revision-after-flash") {
        drive.RevisionAfterFlash = value;
    } else if (key == "busy-forever") {
        drive.BusyForever = value == "1";
    } else if (key == "lying-write") {
        if (!ParseSize(value, n)) return false;
        drive.LyingWriteAddress = static_cast<std::uint32_t>(n);
    } else {
        return false;
    }
    return true;
}

// Stores one setting and returns false for a value it refuses. A key not matched here goes on to
// ApplyFlashKey, so a new key with a name used there would hide the flash key.
bool ApplyDriveKey(SDriveEntry& entry, const std::string& key, const std::string& value,
                   const std::string& baseDirectory)
{
    TSimDrive& drive = *entry.Drive;
    unsigned long n = 0;
    if (key == "address") {
        unsigned a = 0, t = 0, l = 0;
        if (std::sscanf(value.c_str(), "%u:%u:%u", &a, &t, &l) != 3 || a > 255 || t > 7 || l > 7) return false;
        entry.Adapter = static_cast<BYTE>(a);
        entry.Target = static_cast<BYTE>(t);
        entry.Lun = static_cast<BYTE>(l);
    } else if (key == "letter") {
        if (value.size() != 1 || value[0] < 'C' || value[0] > 'Z') return false;
        entry.Letter = value[0] - 'A';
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
    } else if (key == "take-disc" && (value == "0" || value == "1")) {
        drive.DiscTakenWhenOpened = value == "1";
    } else if (key == "becoming-ready") {
        if (!ParseNumber(value, 10, n)) return false;
        drive.BecomingReadyCount = static_cast<int>(n);
    } else if (key == "capability") {
        // Slot 0 is unused, so an item number is its own index: "11,3" sets slots 11 and 3, which
        // Vendor5A later turns into reply bits. The list is built apart and then assigned, so a
        // repeated key replaces the earlier list.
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
    } else if (key == "max-reply") {
        if (!ParseNumber(value, 10, n) || n > 0xFFFFFFFFul) return false;
        drive.MaxReplyBytes = static_cast<std::uint32_t>(n);
    } else if (key == "sense-format") {
        if (value != "70" && value != "F0" && value != "f0") return false;
        drive.SenseResponseCode = value == "70" ? 0x70 : 0xF0;
    } else if (key == "trace-limit") {
        if (!ParseNumber(value, 10, n) || n < 1) return false;
        entry.TraceLimit = n;
    } else if (key == "fail" || key == "never-complete") {
        SFault fault;
        if (!ParseFault(value, key == "never-complete", fault)) return false;
        // Several fault lines add up. When two name the same command, the one that stands first in
        // the text decides, because Execute takes the first match.
        drive.Faults.push_back(fault);
    } else if (key == "signal") {
        // "OP[.FN]:N:NAME": the command a fault names, and the signal (INT, TERM or HUP).
        const auto colon = value.rfind(':');
        if (colon == std::string::npos) return false;
        // The split is at the last colon, so "5A.A0:2:TERM" leaves "5A.A0:2" for ParseFault and
        // "TERM" as the name.
        const std::string name = value.substr(colon + 1);
        using platform::ESignal;
        const std::optional<ESignal> which = name == "INT"    ? std::optional(ESignal::Interrupt)
                                             : name == "TERM" ? std::optional(ESignal::Terminate)
                                             : name == "HUP"  ? std::optional(ESignal::HangUp)
                                                              : std::nullopt;
        SFault at;
        if (!which || !ParseFault(value.substr(0, colon), false, at)) return false;
        drive.SignalsAt.emplace_back(at, *which);
    } else if (key == "unit-attention") {
        drive.UnitAttentionPending = true;
        if (value != "1" && !ParseSense(value, drive.UnitAttention)) return false;
    } else if (key == "vanish-at") {
        if (!ParseNumber(value, 10, n) || n < 1) return false;
        drive.VanishAtCommand = n;
    } else if (key == "gone") {
        drive.Gone = value == "1";
    } else {
        return ApplyFlashKey(entry, key, value, baseDirectory);
    }
    return true;
}

// Settles what needs every key of the section: the flash.
std::string FinishDrive(SDriveEntry& entry)
{
    const std::string where = "drive at line " + std::to_string(entry.Line) + ": ";
    if (entry.TraceLimit) entry.Drive->Trace.SetCapacity(*entry.TraceLimit);
    if (entry.FlashType.empty()) {
        if (entry.Flash.Size != 0 || !entry.Flash.StateFile.empty()) return where + "flash keys without flash-type";
        return {};
    }
    // Runs after the section's keys because an identity found in the firmware overwrites the
    // configured vendor, product and revision. The configured ones hold when the flash has no such
    // identity.
    if (std::string error = entry.Drive->SetUpFlash(entry.FlashType, entry.Flash); !error.empty())
        return where + error;
    // Has to follow SetUpFlash, which creates the protocol this writes to.
    if (entry.CheckImageSum) entry.Drive->Protocol()->CheckImageSum = *entry.CheckImageSum;
    return {};
}

// Holds the settings of the whole text before the provider or the attachment is touched, so a text
// that Parse refuses changes neither.
struct SParsed {
    std::vector<SDriveEntry> Drives;
    // As a provider does: a request completes later, on a thread of the provider's own.
    bool Asynchronous = true;
    std::uint32_t AsyncDelayMs = 0;
    bool DeclinesRestart = false;
    std::string TraceFile;
    std::optional<unsigned long> Adapters;
};

// Lines before the first [drive] are provider settings; later ones belong to the latest section,
// so a provider setting placed after a header is refused as an unknown drive key. Reading stops at
// the first error, whose text is returned; an empty text means success.
std::string Parse(const std::string& text, const std::string& baseDirectory, SParsed& parsed)
{
    std::stringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line == "[drive]") {
            if (!parsed.Drives.empty())
                if (std::string error = FinishDrive(parsed.Drives.back()); !error.empty()) return error;
            parsed.Drives.emplace_back();
            parsed.Drives.back().Line = number;
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) return where + "expected key=value";
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (parsed.Drives.empty()) {
            unsigned long n = 0;
            if (key == "async") {
                parsed.Asynchronous = value == "1";
            } else if (key == "async-ms" && ParseNumber(value, 10, n) && n <= 60'000) {
                // The range is part of the condition, so async-ms=70000 ends in the same error as
                // an unknown setting.
                parsed.AsyncDelayMs = static_cast<std::uint32_t>(n);
            } else if (key == "decline-restart" && (value == "0" || value == "1")) {
                parsed.DeclinesRestart = value == "1";
            } else if (key == "trace") {
                parsed.TraceFile = Resolve(value, baseDirectory);
            } else if (key == "adapters" && ParseNumber(value, 10, n) && n <= 255) {
                parsed.Adapters = n;
            } else {
                return where + "unknown provider setting " + key;
            }
        } else if (!ApplyDriveKey(parsed.Drives.back(), key, value, baseDirectory)) {
            return where + "cannot use " + key + "=" + value;
        }
    }
    if (!parsed.Drives.empty()) return FinishDrive(parsed.Drives.back());
    return {};
}

}  // namespace

// Parses the whole text first and changes the provider only when that succeeded. Each drive is
// then placed in two steps: AddDrive makes one at the address, and the configured drive is moved
// over it.
std::string ConfigureSimProvider(TSimAspiProvider& provider, const std::string& text, const std::string& baseDirectory)
{
    SParsed parsed;
    if (std::string error = Parse(text, baseDirectory, parsed); !error.empty()) return error;
    provider.Asynchronous = parsed.Asynchronous;
    provider.AsyncDelayMs = parsed.AsyncDelayMs;
    provider.DeclinesRestart = parsed.DeclinesRestart;
    provider.TraceFile = parsed.TraceFile;
    BYTE highest = 0;
    for (SDriveEntry& entry : parsed.Drives) {
        TSimDrive& placed = provider.AddDrive(entry.Adapter, entry.Target, entry.Lun);
        placed = std::move(*entry.Drive);
        // Adapter numbers count from 0, so a drive on adapter 1 makes the count 2. Without drives
        // it stays 0.
        highest = std::max(highest, static_cast<BYTE>(entry.Adapter + 1));
    }
    provider.AdapterCount = parsed.Adapters ? static_cast<BYTE>(*parsed.Adapters) : highest;
    return {};
}

// Provider settings are parsed here too, and a bad one fails, but just the drives are used.
std::string ConfigureSimPassThrough(TSimPassThrough& passThrough, const std::string& text,
                                    const std::string& baseDirectory)
{
    SParsed parsed;
    if (std::string error = Parse(text, baseDirectory, parsed); !error.empty()) return error;
    for (SDriveEntry& entry : parsed.Drives) {
        if (entry.Letter < 0) return "drive at line " + std::to_string(entry.Line) + ": no letter";
        passThrough.AddDrive(entry.Letter) = std::move(*entry.Drive);
    }
    return {};
}

}  // namespace yfs::sim
