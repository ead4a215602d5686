// SPDX-License-Identifier: MIT
#pragma once
// What the MTK drives share: vendor blocks 5A 00 38 "YO" with the function in byte 5, the query
// A3h (65 535 bytes in), the writes A0h that stage the download bank by bank from bank 0, and
// the commit A0h whose byte 7 is E0h plus the number of banks, bytes 8-9 00h 80h, bytes 10-11
// the header checksum, with the first 128 image bytes. The families differ in their writes and
// in the commit's byte 6.

#include "sim/flash/sim_flash_protocol.h"

namespace yfs::sim {

class TMtkFamilyProtocol : public TSimFlashProtocol {
public:
    std::optional<SFlashAnswer> Take(const SFlashCommand& command, TSimFlash& flash) final;

protected:
    explicit TMtkFamilyProtocol(std::uint8_t commitByte) : commitByte_(commitByte) {}
    // Checks and stages one write; a refusal otherwise.
    virtual SFlashAnswer Write(const SFlashCommand& command, TSimFlash& flash) = 0;
    // Whether the writes so far end on a whole bank.
    virtual bool BanksComplete() const { return true; }
    // Forgets the download (a write of bank 0 starts a new one; a commit ends it).
    void Restart(TSimFlash& flash)
    {
        banks_ = 0;
        flash.DropStaging();
    }

    std::uint32_t banks_ = 0;  // whole banks staged

private:
    SFlashAnswer Commit(const SFlashCommand& command, TSimFlash& flash);
    std::uint8_t commitByte_;
};

bool IsMtkVendorBlock(const std::uint8_t* cdb);

}  // namespace yfs::sim
