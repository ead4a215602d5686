// SPDX-License-Identifier: MIT
#pragma once
// The command set a simulated drive flashes by, one per controller family. A protocol takes the
// commands of its family, checks each as a strict drive does, stages the download in the flash
// and commits it at the family's closing command. Commands of no family of its own it leaves to
// the drive, which refuses them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "sim/flash/sim_flash_memory.h"
#include "sim/sim_trace.h"

namespace yfs::sim {

struct SFlashCommand {
    const std::uint8_t* Cdb = nullptr;  // 12 bytes
    std::uint8_t* Data = nullptr;
    std::uint32_t Length = 0;
    EDataDirection Direction = EDataDirection::None;
};

struct SFlashAnswer {
    bool Good = true;
    SSense Sense;
    bool Committed = false;  // the download went into the flash: the drive now restarts
};

inline constexpr SSense FlashInvalidField{0x05, 0x24, 0x00};

class TSimFlashProtocol {
public:
    virtual ~TSimFlashProtocol() = default;
    // The answer to a command of the family; none for any other command.
    virtual std::optional<SFlashAnswer> Take(const SFlashCommand& command, TSimFlash& flash) = 0;
    // The ASCQ of NOT READY (ASC 04h) while the drive writes its new firmware.
    virtual std::uint8_t BusyAscq() const { return 0x07; }
    // Flash type 7 firmware carries its revision in its second INQUIRY template.
    virtual bool RevisionFromSecondTemplate() const { return false; }

    // Whether the drive checks the image sum the download carries (the ALI image sum, the MTK
    // commit's header checksum) against the byte sum of the whole download as received, the
    // reserved ranges included. On unless a test or the configuration turns it off.
    bool CheckImageSum = true;
};

// The protocol of a configured flash type: "1" to "7" (the ATAPI flash types) or "cvt"; none
// for anything else.
std::unique_ptr<TSimFlashProtocol> MakeFlashProtocol(const std::string& type);

// One per family file.
std::unique_ptr<TSimFlashProtocol> MakeAliProtocol();
std::unique_ptr<TSimFlashProtocol> MakeMtkProtocol();
std::unique_ptr<TSimFlashProtocol> MakeMtk3Protocol();
std::unique_ptr<TSimFlashProtocol> MakeMtk6Protocol();
std::unique_ptr<TSimFlashProtocol> MakeMtk5Protocol();
std::unique_ptr<TSimFlashProtocol> MakeCvtProtocol();

inline SFlashAnswer FlashRefused(SSense sense = FlashInvalidField)
{
    return {false, sense, false};
}

}  // namespace yfs::sim
