// SPDX-License-Identifier: MIT
#pragma once
// The bookkeeping the ALI and CVT drives share: 16 KiB blocks, numbered in one byte, arriving in
// order, the download closed by its last block. Block numbers and the count travel modulo 256,
// so the drive takes block n = count as the last one only when no further 256 blocks would
// still fit its flash.

#include <cstdint>

#include "sim/flash/sim_flash_memory.h"

namespace yfs::sim {

inline constexpr std::uint32_t DownloadBlockSize = 16384;

struct SBlockDownload {
    std::uint32_t Received = 0;  // blocks staged so far
    std::uint8_t Count = 0;      // the count the first block carried
    std::uint32_t Words = 0;     // what every block must repeat (sums or trailer words)

    // True when this block continues the download; a first block starts it afresh.
    bool Continues(std::uint8_t number, std::uint8_t count, std::uint32_t words) const
    {
        return Received > 0 && number == static_cast<std::uint8_t>(Received + NumberBase()) && count == Count &&
               words == Words;
    }
    void Start(std::uint8_t count, std::uint32_t words, TSimFlash& flash)
    {
        Received = 0;
        Count = count;
        Words = words;
        flash.DropStaging();
    }
    bool Stage(const std::uint8_t* data, TSimFlash& flash)
    {
        if (!flash.Stage(Received * DownloadBlockSize, data, DownloadBlockSize)) return false;
        ++Received;
        return true;
    }
    bool Complete(const TSimFlash& flash) const
    {
        return static_cast<std::uint8_t>(Received) == Count &&
               static_cast<std::uint64_t>(Received + 256) * DownloadBlockSize > flash.Size();
    }
    // The number of the first block: 1 for ALI, 0 for CVT.
    std::uint8_t FirstNumber = 0;
    std::uint32_t NumberBase() const { return FirstNumber; }
};

}  // namespace yfs::sim
