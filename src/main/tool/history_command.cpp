// SPDX-License-Identifier: MIT
// yfs-tool history: the update runs the updater recorded on this account, oldest first.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "config/settings_view.h"
#include "config/update_history.h"
#include "main/tool/commands.h"

namespace yfs::tool {

namespace {

// Reads the update history line by line, parses each non-empty line as one record and prints the
// records in file order, as text lines or as one JSON array. A line that does not parse is named
// on standard error and left out; the records after it are still shown, but the exit status
// becomes 1. AddHistoryCommand ties this run to the command line and hands its status out through
// exitCode.
int RunHistory(bool json)
{
    const std::string path = UpdateHistoryPath();
    std::ifstream file(path, std::ios::binary);
    if (json) std::printf("[");
    std::size_t lineNumber = 0;
    std::size_t shown = 0;
    bool skipped = false;
    // A file that cannot be opened leaves the stream failed, so the body is not entered and the
    // run ends like an empty history, with status 0.
    for (std::string line; file && std::getline(file, line);) {
        // Counted before the empty-line check, so the number in the message is the line's true
        // place in the file.
        ++lineNumber;
        if (line.empty()) continue;
        const auto record = ParseUpdateRecord(line);
        if (!record) {
            std::fprintf(stderr, "yfs-tool history: %s line %zu is no update record; left out\n", path.c_str(),
                         lineNumber);
            skipped = true;
            continue;
        }
        if (json) {
            std::printf("%s%s", shown == 0 ? "" : ",", UpdateRecordJson(*record).c_str());
        } else {
            // Texts from drives and files are shown with their control bytes escaped.
            // A restore names the backup it wrote back.
            const std::string restore = record->RestoredBackup.empty()
                                            ? ""
                                            : "restore of backup " + EscapeTerminalLine(record->RestoredBackup) + ": ";
            std::printf("%s  %s  %s -> %s (%sfirmware %s, %s)  %s%s  %s %s\n", record->Time.c_str(),
                        EscapeTerminalLine(record->DriveModel).c_str(), EscapeTerminalLine(record->RevisionBefore).c_str(),
                        EscapeTerminalLine(record->RevisionAfter).c_str(), restore.c_str(),
                        EscapeTerminalLine(record->FirmwareRevision).c_str(), EscapeTerminalLine(record->Family).c_str(),
                        EscapeTerminalLine(record->Outcome).c_str(), record->Verified ? ", verified" : "",
                        EscapeTerminalLine(record->UpdaterFile).c_str(), EscapeTerminalLine(record->UpdaterVersion).c_str());
        }
        ++shown;
    }
    if (json) std::printf("]\n");
    if (!json && shown == 0) std::printf("no update recorded in %s\n", path.empty() ? "(no history folder)" : path.c_str());
    return skipped ? 1 : 0;
}

}  // namespace

void AddHistoryCommand(CLI::App& app, int& exitCode)
{
    // On the heap because CLI11 writes the flag while parsing, after this function has returned;
    // the callback's copy of the pointer keeps it alive.
    auto json = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand(
        "history", "the update runs that wrote to a drive, as the updater recorded them ($XDG_STATE_HOME/yfs-updater/history.jsonl)");
    cmd->add_flag("--json", *json, "print a JSON array of the records");
    cmd->callback([json, &exitCode] { exitCode = RunHistory(*json); });
}

}  // namespace yfs::tool
