// SPDX-License-Identifier: MIT
#pragma once
// The register-setting object the MTK family holds from its commit to the end of the procedure.
// It sends nothing and reads no register; no step reads its blocks.

#include <cstdint>

#include "drive/drive_index.h"

namespace yfs {

class IORegisterSetting {
public:
    explicit IORegisterSetting(EDriveIndex drive) : drive_(drive) {}
    EDriveIndex Drive() const { return drive_; }

private:
    std::uint8_t IOReadRegisterOffset[18] = {};
    std::uint8_t IOWriteRegisterOffset[18] = {};
    EDriveIndex drive_;
};

}  // namespace yfs
