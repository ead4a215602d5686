// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "config/parameters.h"
#include "main/tool/commands.h"

namespace yfs::tool {

// Registers the subcommand that writes the default parameter file to a given path. The exit code
// is set on failure alone, so the caller must start it at the value that means success.
void AddDefaultsCommand(CLI::App& app, int& exitCode)
{
    auto path = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("defaults", "write the default parameter file (the 59 built-in lines)");
    cmd->add_option("path", *path, "file to write")->required();
    cmd->callback([path, &exitCode] {
        if (std::string error; !WriteDefaultParameterFile(*path, &error)) {
            std::fprintf(stderr, "yfs-tool defaults: cannot write %s: %s\n", path->c_str(), error.c_str());
            exitCode = 1;
        }
    });
}

}  // namespace yfs::tool
