// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drive/atapi_transport.h"
#include "drive/command_record.h"
#include "drive/command_trace.h"
#include "platform/sense_data.h"
#include "drive/drive_control.h"
#include "drive/drive_listing.h"
#include "config/file_utils.h"
#include "config/settings_view.h"
#include "flash/flash_backup.h"
#include "main/tool/commands.h"
#include "platform/single_instance.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// The transport as the updater builds it: WNASPI32.DLL from the tool's own folder, else the
// built-in adapter. With JSON output its start-up messages go to standard error.
// A trace file, when given, is told of every command, the scan's included.
std::unique_ptr<TAtapiImp> OpenTransport(bool json, TCommandTraceFile* trace = nullptr)
{
    STransportOptions options;
    if (json) options.Print = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    if (trace != nullptr) options.CommandObserver = [trace](const SCommandRecord& record) { trace->Write(record); };
    return std::make_unique<TAtapiImp>(options);
}

// A drive the user may not open is missing from the list, or listed without its vendor answers:
// say why on standard error and fail.
int ExplainRefusedDrive(const TAtapiImp& transport)
{
    const std::string refused = transport.AccessProblem();
    if (refused.empty()) return 0;
    std::fprintf(stderr, "yfs-tool drives: %s\n", refused.c_str());
    return 1;
}

// Lists the drives as text or JSON. Both forms end in ExplainRefusedDrive, so an empty list by
// itself is no failure, while a drive that could not be opened gives exit code 1 even after a list
// was printed.
int RunDrives(bool json)
{
    // Declared first so that it is destroyed last: the lock is held until the transport is gone.
    platform::TSingleInstanceLock drivesLock;
    if (!drivesLock.AcquireDrives("yfs-tool drives")) return 1;
    auto transport = OpenTransport(json);
    TScopedAtapiTransport use(*transport);
    const auto drives = ListDrives();
    if (json) {
        // The ordered type keeps the keys in the order written here. The texts are converted to
        // UTF-8 because the library's dump throws on invalid UTF-8.
        auto list = nlohmann::ordered_json::array();
        for (const auto& d : drives)
            list.push_back({{"index", d.Index},
                            {"provider", Latin1ToUtf8(d.Provider)},
                            {"device", Latin1ToUtf8(d.Device)},
                            {"model", Latin1ToUtf8(d.Model)},
                            {"revision", Latin1ToUtf8(d.Revision)},
                            {"vendorInfo", Latin1ToUtf8(d.VendorInfo)},
                            {"hardwareId", Latin1ToUtf8(d.HardwareId)},
                            {"trayOpen", d.TrayOpen},
                            {"mediumPresent", d.MediumPresent}});
        std::printf("%s\n", list.dump(2).c_str());
        return ExplainRefusedDrive(*transport);
    }
    if (drives.empty()) std::printf("no drive found\n");
    // Texts reported by a device are escaped before they reach the terminal, so control characters
    // in a model name cannot act on it.
    for (const auto& d : drives)
        std::printf("%u: model=\"%s\" revision=\"%s\" vendor-info=\"%s\" hardware-id=\"%s\" tray=%s medium=%s\n"
                    "   provider=%s device=%s\n",
                    d.Index, EscapeTerminalLine(d.Model).c_str(), EscapeTerminalLine(d.Revision).c_str(),
                    EscapeTerminalLine(d.VendorInfo).c_str(), EscapeTerminalLine(d.HardwareId).c_str(),
                    d.TrayOpen ? "open" : "closed", d.MediumPresent ? "present" : "absent",
                    EscapeTerminalLine(d.Provider).c_str(), EscapeTerminalLine(d.Device).c_str());
    return ExplainRefusedDrive(*transport);
}

// The outcome of one action; a failed one says which command failed and why, by name.
void PrintOutcome(const char* what, bool ok)
{
    // Reads the sense left by the last command, so this has to be called directly after the
    // action, before anything else is sent. A drive without a medium may give "ready: failed
    // sense=2/3A/00": key, additional code and qualifier.
    const SSenseData decoded = AtapiTransport().LastSense();
    std::printf("%s: %s sense=%X/%02X/%02X\n", what, ok ? "ok" : "failed", decoded.Key, decoded.Asc, decoded.Ascq);
    // RunDriveActions clears the recorded failure before every action, so a command named here
    // belongs to this action and not to an earlier one.
    if (!ok && AtapiTransport().LastFailedCommand())
        std::printf("   %s\n", DescribeFailedCommand(*AtapiTransport().LastFailedCommand()).c_str());
}

// Two digits per byte, high half first and without separators: 0x4F gives "4F".
std::string Hex(const BYTE* bytes, std::size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// One packet command as given on the command line: up to 12 bytes in hexadecimal (the rest of
// the 12-byte packet zero) and its transfer: in=N, out=N (N zero bytes), out-file=F, or none.
struct SRawCommand {
    // Zeroed so that a shorter command is padded to the full 12 bytes.
    BYTE Packet[12] = {};
    // Stays 0 for a command without a transfer.
    BYTE Direction = 0;
    // Holds the bytes to send, or the room for the reply; its size is the transfer length in both
    // cases.
    std::vector<BYTE> Data;
};

// Checks the packet and the transfer before anything is sent. On bad input it returns nothing and
// puts the reason in `error`; an empty `transfer` means a command without data.
std::optional<SRawCommand> ParseRawCommand(const std::string& hex, const std::string& transfer, std::string& error)
{
    SRawCommand raw;
    // 24 digits are the 12 bytes of a packet, and an even count leaves no half byte. The character
    // test ensures that stoul below cannot throw.
    if (hex.empty() || hex.size() > 24 || hex.size() % 2 != 0 ||
        hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        error = "a packet command is 1 to 12 bytes in hexadecimal, not " + hex;
        return std::nullopt;
    }
    // Two digits make one byte: "1200" sets Packet[0] to 0x12 and Packet[1] to 0x00.
    for (std::size_t i = 0; i < hex.size() / 2; ++i)
        raw.Packet[i] = static_cast<BYTE>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    if (transfer.empty()) return raw;

    // Five digits at most keep stoul within range, and the second test sets the real limits: 99999
    // passes the first and is refused by the second.
    const auto count = [&](const std::string& text) -> std::optional<std::size_t> {
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return {};
        const std::size_t n = std::stoul(text);
        if (n == 0 || n > 0xFFFF) return {};
        return n;
    };
    // Without a '=' the search gives npos, which wraps to 0 when 1 is added, so `value` is the
    // whole word. No prefix below matches such a word and it ends as an unknown transfer.
    const auto value = transfer.substr(transfer.find('=') + 1);
    // rfind with position 0 is a prefix test. "out=" does not match "out-file=F", which is left
    // for the branch below.
    if (transfer.rfind("in=", 0) == 0 || transfer.rfind("out=", 0) == 0) {
        const auto n = count(value);
        if (!n) {
            error = "a transfer is 1 to 65535 bytes, not " + transfer;
            return std::nullopt;
        }
        raw.Direction = transfer[0] == 'i' ? SRB_DIR_IN : SRB_DIR_OUT;
        // For in=N this is the room for the reply, for out=N the zero bytes that are sent.
        raw.Data.assign(*n, 0);
        return raw;
    }
    if (transfer.rfind("out-file=", 0) == 0) {
        auto file = ReadWholeFile(value);
        if (!file.Bytes) {
            error = file.Error;
            return std::nullopt;
        }
        // The file's size becomes the transfer length, so it has to keep the same limits as a
        // typed count.
        if (file.Bytes->empty() || file.Bytes->size() > 0xFFFF) {
            error = value + ": a transfer is 1 to 65535 bytes, the file has " + std::to_string(file.Bytes->size());
            return std::nullopt;
        }
        raw.Direction = SRB_DIR_OUT;
        raw.Data = std::move(*file.Bytes);
        return raw;
    }
    error = "unknown transfer " + transfer;
    return std::nullopt;
}

// Tells a transfer from the next action: in "raw 000000000000 ready" the word "ready" is not a
// transfer and is left to run as its own action. Keep the prefixes in step with ParseRawCommand.
bool IsTransfer(const std::string& word)
{
    return word.rfind("in=", 0) == 0 || word.rfind("out=", 0) == 0 || word.rfind("out-file=", 0) == 0;
}

// Sends the packet as the updater sends its commands and prints the block's status, all 18
// sense bytes and, for a data-in command, the whole reply buffer.
void RunRawCommand(TAtapiImp& transport, EDriveIndex drive, SRawCommand& raw)
{
    transport.SelectDevice(drive);
    // Without data the transport gets a null pointer and length 0, matching direction 0.
    const BYTE status = transport.ExecuteCommand(raw.Packet, raw.Data.empty() ? nullptr : raw.Data.data(),
                                                 static_cast<DWORD>(raw.Data.size()), raw.Direction);
    // Fetched straight after the command, before another one can replace it.
    BYTE sense[SENSE_LEN];
    transport.GetSenseData(sense);
    // The strings made by Hex are temporaries that last until the end of this statement, so their
    // pointers are valid throughout the call.
    std::printf("raw %s: status=%02X sense=%s data=%s\n", Hex(raw.Packet, sizeof raw.Packet).c_str(), status,
                Hex(sense, SENSE_LEN).c_str(),
                raw.Direction == SRB_DIR_IN ? Hex(raw.Data.data(), raw.Data.size()).c_str() : "");
}

// COUNT TEST UNIT READY commands back to back through the transport, in this one process, and
// the rate they went at: the figure to hold against other tools on the same drive.
void RunReadyLoop(TAtapiImp& transport, EDriveIndex drive, unsigned long count)
{
    transport.SelectDevice(drive);
    // TEST UNIT READY has operation code 0 and no parameters, so a packet of zeros is the whole
    // command.
    const BYTE testUnitReady[12] = {};
    unsigned long failed = 0;
    // A steady clock is not moved by changes to the system time, which would falsify the rate.
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < count; ++i)
        if (transport.ExecuteCommand(testUnitReady, nullptr, 0, 0) != SS_COMP) ++failed;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 500 commands in 0.25 s print as 2000 commands/s; an elapsed time of 0 prints a rate of 0
    // instead of dividing by it.
    std::printf("ready-loop: %lu commands, %lu failed, %.3f s, %.0f commands/s\n", count, failed, seconds,
                seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
}

struct SDriveOptions {
    // Signed, so a negative index can arrive here; RunDriveActions refuses it before the cast to a
    // drive.
    int Index = 0;
    // Action names and their arguments in one flat list, such as "ready-loop", "100", "status".
    // RunDriveActions takes the arguments out as it goes.
    std::vector<std::string> Actions;
    std::string Output;  // read-flash: the file to write
    std::string Length;  // read-flash: how many bytes, decimal or 0x hexadecimal
    std::string Trace;   // every command sent, into this file
};

// read-flash: the drive's flash from address 0, read with the MTK read command, into a file that
// is replaced in one step, and its description beside it (the tool has no firmware to tell the
// drive's flash type: the description leaves it out).
int RunReadFlash(EDriveIndex drive, const SDriveOptions& o)
{
    if (o.Output.empty() || o.Length.empty()) {
        std::fprintf(stderr, "yfs-tool drive: read-flash needs -o FILE and --length N\n");
        return 2;
    }
    std::size_t used = 0;
    unsigned long long length = 0;
    // stoull throws on text that is no number or does not fit. Setting `used` to 0 then makes the
    // test below fail, because the text is known not to be empty.
    try {
        length = std::stoull(o.Length, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    // `used` must cover the whole text, so "64k", which stops after two characters, is refused.
    // The minus sign needs its own test because stoull accepts it and wraps the value. The upper
    // limit makes the cast to 32 bits exact.
    if (used != o.Length.size() || o.Length[0] == '-' || length == 0 || length > 0xFFFFFFFFull) {
        std::fprintf(stderr, "yfs-tool drive: --length takes a byte count above 0, not \"%s\"\n", o.Length.c_str());
        return 2;
    }
    const SFlashCopy copy = ReadDriveFlash(drive, static_cast<std::uint32_t>(length));
    // A failed read returns before any file is touched, so a partial copy does not replace an
    // earlier backup.
    if (copy.Failure) {
        std::fprintf(stderr, "yfs-tool drive: read-flash: %s; %s not written\n", copy.Failure->c_str(), o.Output.c_str());
        return 1;
    }
    if (const std::string failure = WriteBackupFiles(o.Output, copy.Bytes, DescribeDriveBackup(drive, std::nullopt));
        !failure.empty()) {
        std::fprintf(stderr, "yfs-tool drive: read-flash: %s\n", failure.c_str());
        return 1;
    }
    std::printf("read-flash: %zu bytes written to %s, described in %s\n", copy.Bytes.size(), o.Output.c_str(),
                BackupDescriptionPath(o.Output).c_str());
    return 0;
}

int RunDriveActions(const SDriveOptions& o, TCommandTraceFile* trace);

// Takes the drive lock, opens the trace if one is asked for, then runs the actions. A trace that
// cannot be created ends the command before anything is sent to a drive.
int RunDriveAction(const SDriveOptions& o)
{
    platform::TSingleInstanceLock drivesLock;
    if (!drivesLock.AcquireDrives("yfs-tool drive")) return 1;
    std::unique_ptr<TCommandTraceFile> trace;
    if (!o.Trace.empty()) {
        std::string error;
        trace = TCommandTraceFile::Create(o.Trace, error);
        if (!trace) {
            std::fprintf(stderr, "yfs-tool drive: cannot write the command trace \"%s\": %s\n", o.Trace.c_str(),
                         error.c_str());
            return 1;
        }
    }
    // The transport holds a bare pointer to the trace through its observer. It is created and
    // destroyed inside this call, so the trace outlives it.
    const int code = RunDriveActions(o, trace.get());
    // An incomplete trace gives a warning and leaves the exit code of the actions unchanged.
    if (trace && !trace->WriteError().empty())
        std::fprintf(stderr, "yfs-tool drive: warning: the command trace \"%s\" is incomplete: %s\n", o.Trace.c_str(),
                     trace->WriteError().c_str());
    return code;
}

// Runs the actions in order, checking each word when its turn comes, so earlier actions have
// already been carried out when a later word is refused. Returns 2 for wrong usage and 1 for a
// missing drive or a failed read-flash. Other actions that fail on the drive are printed and the
// run goes on.
int RunDriveActions(const SDriveOptions& o, TCommandTraceFile* trace)
{
    const int index = o.Index;
    const std::vector<std::string>& actions = o.Actions;
    auto transport = OpenTransport(false, trace);
    // The drive functions called below are given a drive index and no transport, so this has to be
    // in place before the first of them.
    TScopedAtapiTransport use(*transport);
    if (index < 0 || index >= transport->DeviceCount()) {
        std::fprintf(stderr, "yfs-tool drive: no drive %d (%d found)\n", index, transport->DeviceCount());
        return 1;
    }
    const auto drive = static_cast<EDriveIndex>(index);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const std::string& action = actions[i];
        // Without this, PrintOutcome could blame a failure on a command from an earlier action.
        transport->ClearLastFailedCommand();
        if (action == "raw") {
            if (i + 1 >= actions.size()) {
                std::fprintf(stderr, "yfs-tool drive: raw needs a packet command\n");
                return 2;
            }
            const std::string hex = actions[++i];
            // The index moves on past each word that is used. In "raw 120000002400 in=36 ready",
            // with raw at 0, the packet is taken from 1 and the transfer from 2; the loop then
            // continues at 3 with "ready".
            const std::string transfer = i + 1 < actions.size() && IsTransfer(actions[i + 1]) ? actions[++i] : "";
            std::string error;
            auto raw = ParseRawCommand(hex, transfer, error);
            if (!raw) {
                std::fprintf(stderr, "yfs-tool drive: %s\n", error.c_str());
                return 2;
            }
            RunRawCommand(*transport, drive, *raw);
        } else if (action == "ready-loop") {
            const std::string count = i + 1 < actions.size() ? actions[++i] : "";
            // Nine digits fit unsigned long even where it has 32 bits, so stoul cannot overflow.
            // The last test refuses "0" and "000".
            if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(count) == 0) {
                std::fprintf(stderr, "yfs-tool drive: ready-loop needs a count of 1 to 999999999\n");
                return 2;
            }
            RunReadyLoop(*transport, drive, std::stoul(count));
        } else if (action == "read-flash") {
            // Unlike the single commands, a failed read-flash stops the list.
            if (const int code = RunReadFlash(drive, o); code != 0) return code;
        } else if (action == "ready") {
            PrintOutcome("ready", IsDriveReady(drive));
        } else if (action == "open-tray") {
            PrintOutcome("open-tray", SendOpenTray(drive));
        } else if (action == "close-tray") {
            PrintOutcome("close-tray", SendCloseTray(drive));
        } else if (action == "status") {
            // Bit 0 is the open tray, bit 1 the medium: a value of 2 prints tray=closed
            // medium=present.
            const BYTE media = ReadMediaStatus(drive);
            std::printf("status: tray=%s medium=%s\n", (media & 1) ? "open" : "closed", (media & 2) ? "present" : "absent");
        } else if (action == "capability") {
            BYTE page[VendorPageBufferSize] = {};
            PrintOutcome("capability", QueryDriveCapability(drive, page, 0));
        } else if (action == "checksum-page") {
            BYTE page[VendorPageBufferSize] = {};
            const bool ok = ReadDriveChecksumPage(drive, page);
            PrintOutcome("checksum-page", ok);
            // Printed after success alone, since a failed read gives no checksum to show. Bytes
            // 0x1A and 0x2B print as 1A2B.
            if (ok) std::printf("checksum: %02X%02X\n", page[6], page[7]);
        } else {
            std::fprintf(stderr, "yfs-tool drive: unknown action %s\n", action.c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace

// Registers two subcommands with separate options: "drives" lists and "drive" acts on one index
// from that list. Both callbacks share ownership of their options, as they run after this function
// has returned, and both write to the caller's `exitCode`.
void AddDrivesCommand(CLI::App& app, int& exitCode)
{
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand("drives", "list the drives the updater's transport finds");
    cmd->add_flag("--json", *json, "print JSON");
    cmd->callback([json, &exitCode] { exitCode = RunDrives(*json); });

    auto o = std::make_shared<SDriveOptions>();
    CLI::App* drive = app.add_subcommand("drive", "send control commands to one drive and print each outcome");
    drive->add_option("index", o->Index, "drive index, as yfs-tool drives lists it")->required();
    drive->add_option("actions", o->Actions,
                      "ready, ready-loop COUNT (COUNT test unit ready commands and their rate), open-tray, close-tray, status, capability, checksum-page, "
                      "read-flash (the flash from address 0 with the MTK read command, into -o FILE, --length bytes, described in "
                      "FILE.json), or raw HEX "
                      "[in=N|out=N|out-file=F] (a packet command of up to 12 bytes, printed with its status, "
                      "18 sense bytes and reply); run in order")
        ->required();
    drive->add_option("-o,--output", o->Output, "read-flash: the file to write (replaced in one step)");
    drive->add_option("--length", o->Length, "read-flash: the bytes to read, from flash address 0");
    drive->add_option("--trace", o->Trace,
                      "write every command sent to the drives into this file, one line each: the command block, "
                      "direction, length, status, sense and time");
    drive->callback([o, &exitCode] { exitCode = RunDriveAction(*o); });
}

}  // namespace yfs::tool
