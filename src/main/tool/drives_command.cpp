#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

#include "drive/atapi_transport.h"
#include "drive/sense_data.h"
#include "drive/drive_control.h"
#include "drive/drive_listing.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

namespace {

// The transport as the updater builds it: WNASPI32.DLL from the tool's own folder, else the
// built-in adapter. With JSON output its start-up messages go to standard error.
std::unique_ptr<TAtapiImp> OpenTransport(bool json)
{
    STransportOptions options;
    if (json) options.Print = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    return std::make_unique<TAtapiImp>(options);
}

int RunDrives(bool json)
{
    auto transport = OpenTransport(json);
    TScopedAtapiTransport use(*transport);
    const auto drives = ListDrives();
    if (json) {
        auto list = nlohmann::ordered_json::array();
        for (const auto& d : drives)
            list.push_back({{"index", d.Index},
                            {"provider", BytesToUtf8(d.Provider)},
                            {"device", BytesToUtf8(d.Device)},
                            {"model", BytesToUtf8(d.Model)},
                            {"revision", BytesToUtf8(d.Revision)},
                            {"vendorInfo", BytesToUtf8(d.VendorInfo)},
                            {"hardwareId", BytesToUtf8(d.HardwareId)},
                            {"trayOpen", d.TrayOpen},
                            {"mediumPresent", d.MediumPresent}});
        std::printf("%s\n", list.dump(2).c_str());
        return 0;
    }
    if (drives.empty()) std::printf("no drive found\n");
    for (const auto& d : drives)
        std::printf("%u: model=\"%s\" revision=\"%s\" vendor-info=\"%s\" hardware-id=\"%s\" tray=%s medium=%s\n"
                    "   provider=%s device=%s\n",
                    d.Index, d.Model.c_str(), d.Revision.c_str(), d.VendorInfo.c_str(), d.HardwareId.c_str(),
                    d.TrayOpen ? "open" : "closed", d.MediumPresent ? "present" : "absent", d.Provider.c_str(),
                    d.Device.c_str());
    return 0;
}

void PrintOutcome(const char* what, bool ok)
{
    BYTE sense[SENSE_LEN];
    AtapiTransport().GetSenseData(sense);
    const SSenseData decoded = DecodeSense(sense);
    std::printf("%s: %s sense=%X/%02X/%02X\n", what, ok ? "ok" : "failed", decoded.Key, decoded.Asc, decoded.Ascq);
}

int RunDriveAction(int index, const std::vector<std::string>& actions)
{
    auto transport = OpenTransport(false);
    TScopedAtapiTransport use(*transport);
    if (index < 0 || index >= transport->DeviceCount()) {
        std::fprintf(stderr, "yfs-tool drive: no drive %d (%d found)\n", index, transport->DeviceCount());
        return 1;
    }
    const auto drive = static_cast<EDriveIndex>(index);
    for (const std::string& action : actions) {
        if (action == "ready") {
            PrintOutcome("ready", IsDriveReady(drive));
        } else if (action == "open-tray") {
            PrintOutcome("open-tray", SendOpenTray(drive));
        } else if (action == "close-tray") {
            PrintOutcome("close-tray", SendCloseTray(drive));
        } else if (action == "status") {
            const BYTE media = ReadMediaStatus(drive);
            std::printf("status: tray=%s medium=%s\n", (media & 1) ? "open" : "closed", (media & 2) ? "present" : "absent");
        } else if (action == "capability") {
            BYTE page[VendorPageBufferSize] = {};
            PrintOutcome("capability", QueryDriveCapability(drive, page, 0));
        } else if (action == "checksum-page") {
            BYTE page[VendorPageBufferSize] = {};
            const bool ok = ReadDriveChecksumPage(drive, page);
            PrintOutcome("checksum-page", ok);
            if (ok) std::printf("checksum: %02X%02X\n", page[6], page[7]);
        } else {
            std::fprintf(stderr, "yfs-tool drive: unknown action %s\n", action.c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace

void AddDrivesCommand(CLI::App& app, int& exitCode)
{
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand("drives", "list the drives the updater's transport finds");
    cmd->add_flag("--json", *json, "print JSON");
    cmd->callback([json, &exitCode] { exitCode = RunDrives(*json); });

    struct SOptions {
        int Index = 0;
        std::vector<std::string> Actions;
    };
    auto o = std::make_shared<SOptions>();
    CLI::App* drive = app.add_subcommand("drive", "send control commands to one drive and print each outcome");
    drive->add_option("index", o->Index, "drive index, as yfs-tool drives lists it")->required();
    drive->add_option("actions", o->Actions,
                      "ready, open-tray, close-tray, status, capability, checksum-page (in order)")
        ->required();
    drive->callback([o, &exitCode] { exitCode = RunDriveAction(o->Index, o->Actions); });
}

}  // namespace yfs::tool
