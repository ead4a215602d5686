// SPDX-License-Identifier: MIT
#pragma once
// File handling of the maker's tool: whole-file reads with clear failure texts, and writes that
// replace the output file in one step.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "config/file_utils.h"
#include "firmware/firmware_load.h"

namespace yfs::tool {

struct SReadResult {
    std::optional<std::vector<std::uint8_t>> Bytes;
    std::string Error;
};

SReadResult ReadWholeFile(const std::string& path);

// Output files are written with WriteFileAtomically of config/file_utils.h.
using yfs::WriteFileAtomically;

// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);

// Why a firmware file cannot be used, as `info` and `pack` both say it: the file, what it was
// read as, and the field and offset at fault. Empty when it loaded.
std::string FirmwareFileRefusal(const std::string& path, const SFirmwareLoad& load);


}  // namespace yfs::tool
