// SPDX-License-Identifier: MIT
#pragma once
// The subcommands of the maker's tool. Each adds itself to the application and stores its exit
// code in `exitCode` when it runs.

namespace CLI {
class App;
}

namespace yfs::tool {

void AddDefaultsCommand(CLI::App& app, int& exitCode);
void AddPackCommand(CLI::App& app, int& exitCode);
void AddSettingsCommand(CLI::App& app, int& exitCode);
void AddBuildCommand(CLI::App& app, int& exitCode);
void AddBuildCvtCommand(CLI::App& app, int& exitCode);
void AddInfoCommand(CLI::App& app, int& exitCode);
void AddMakeImageCommand(CLI::App& app, int& exitCode);
void AddDrivesCommand(CLI::App& app, int& exitCode);
void AddHistoryCommand(CLI::App& app, int& exitCode);

}  // namespace yfs::tool
