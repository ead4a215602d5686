// SPDX-License-Identifier: MIT
// The maker's tool: builds and inspects firmware files and packages updater executables.

#include <CLI/CLI.hpp>
#include <string>

#include <cstdio>

#include "config/release_version.h"
#include "main/tool/commands.h"
#include "platform/file_names.h"

int main(int argc, char** argv)
{
    CLI::App app{"yfs-tool: the maker's tool for yfs-updater executables and firmware files", "yfs-tool"};
    app.set_version_flag("--version", std::string("yfs-tool ") + yfs::ReleaseVersion());
    app.require_subcommand(1);
    int exitCode = 0;
    yfs::tool::AddDefaultsCommand(app, exitCode);
    yfs::tool::AddPackCommand(app, exitCode);
    yfs::tool::AddSettingsCommand(app, exitCode);
    yfs::tool::AddBuildCommand(app, exitCode);
    yfs::tool::AddBuildCvtCommand(app, exitCode);
    yfs::tool::AddInfoCommand(app, exitCode);
    yfs::tool::AddMakeImageCommand(app, exitCode);
    yfs::tool::AddDrivesCommand(app, exitCode);
    yfs::tool::AddHistoryCommand(app, exitCode);
    // Nothing asked: the usage, and the exit status of a usage error.
    if (argc <= 1) {
        std::fputs(app.help().c_str(), stderr);
        return 2;
    }
    // File names on the command line in any language.
    yfs::platform::TUtf8Arguments arguments(argc, argv);
    CLI11_PARSE(app, arguments.Count(), arguments.Values());
    return exitCode;
}
