// SPDX-License-Identifier: MIT
#include "sim/flash/sim_flash_memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/file_names.h"

namespace yfs::sim {

namespace {

// Keeps a drive's flash as one byte vector and a download as a second one of the same size, left
// empty while nothing is staged. SetUp has to succeed first, since it gives the flash its size,
// either from the state file or from the fill byte and initial firmware. Stage then fills the
// second vector, StagedSum lets a protocol check it, and Commit carries the reserved bytes over,
// swaps the two vectors and saves the result.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(platform::PathFromUtf8(path), std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

}  // namespace

std::uint16_t ByteSum16(const std::uint8_t* bytes, std::size_t length)
{
    // The 32-bit sum may itself wrap on long input without harm: 65 536 divides 2^32, so the low
    // 16 bits stay right.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += bytes[i];
    return static_cast<std::uint16_t>(sum);
}

std::string TSimFlash::SetUp(const SFlashSetup& setup)
{
    constexpr std::uint32_t Largest = 64u << 20;
    if (setup.Size == 0 || setup.Size > Largest) return "flash size must be 1 byte to 64 MiB";
    // Comparing Length with what is left after Address avoids a sum that could wrap. In a flash of
    // 0x100000 bytes, a range at 0xF0000 may be 0x10000 long and no longer.
    for (const SFlashRange& range : setup.Reserved)
        if (range.Address >= setup.Size || range.Length > setup.Size - range.Address)
            return "a reserved range leaves the flash";
    reserved_ = setup.Reserved;
    StateFile = setup.StateFile;
    staged_.clear();
    std::error_code error;
    if (!StateFile.empty() && std::filesystem::exists(platform::PathFromUtf8(StateFile), error)) {
        if (!ReadWholeFile(StateFile, bytes_)) return "cannot read the flash file " + StateFile;
        // A file of another length is refused, not padded or cut, and the cleared vector leaves a
        // flash of size 0.
        if (bytes_.size() != setup.Size) {
            bytes_.clear();
            return "the flash file " + StateFile + " is not as long as the flash";
        }
        // An existing state file wins: the initial firmware and Fill are not looked at.
        return {};
    }
    std::vector<std::uint8_t> init = setup.InitImage;
    if (!setup.InitFile.empty() && !ReadWholeFile(setup.InitFile, init))
        return "cannot read the initial firmware " + setup.InitFile;
    if (init.size() > setup.Size) return "the initial firmware is larger than the flash";
    bytes_.assign(setup.Size, setup.Fill);
    std::copy(init.begin(), init.end(), bytes_.begin());
    return {};
}

bool TSimFlash::IsReserved(std::uint32_t address) const
{
    return std::any_of(reserved_.begin(), reserved_.end(), [address](const SFlashRange& r) {
        // The first test keeps the subtraction from wrapping below zero. The end is exclusive, so
        // a range of length 0 reserves nothing.
        return address >= r.Address && address - r.Address < r.Length;
    });
}

std::uint16_t TSimFlash::Checksum() const
{
    std::uint32_t sum = ByteSum16(bytes_.data(), bytes_.size());
    for (const SFlashRange& r : reserved_) sum -= ByteSum16(bytes_.data() + r.Address, r.Length);
    // Overlapping ranges would subtract twice: count every reserved byte once.
    for (std::size_t i = 0; i < reserved_.size(); ++i)
        for (std::size_t j = i + 1; j < reserved_.size(); ++j) {
            const std::uint32_t begin = std::max(reserved_[i].Address, reserved_[j].Address);
            const std::uint32_t end = std::min(reserved_[i].Address + reserved_[i].Length,
                                               reserved_[j].Address + reserved_[j].Length);
            for (std::uint32_t a = begin; a < end; ++a) sum += bytes_[a];
        }
    return static_cast<std::uint16_t>(sum);
}

bool TSimFlash::Read(std::uint32_t address, std::uint8_t* out, std::uint32_t count) const
{
    if (address > bytes_.size() || count > bytes_.size() - address) return false;
    std::memcpy(out, bytes_.data() + address, count);
    return true;
}

bool TSimFlash::Stage(std::uint32_t address, const std::uint8_t* data, std::uint32_t count)
{
    // Once address is known to be within the size, the subtraction cannot wrap. A refused block
    // leaves the staged bytes as they were.
    if (address > bytes_.size() || count > bytes_.size() - address) return false;
    // Parts of the flash that no block reaches stay zero, both in StagedSum and in what Commit
    // writes outside the reserved ranges.
    if (staged_.empty()) staged_.assign(bytes_.size(), 0);
    std::memcpy(staged_.data() + address, data, count);
    return true;
}

const std::vector<std::uint8_t>& TSimFlash::Staged()
{
    if (staged_.empty()) staged_.assign(bytes_.size(), 0);
    return staged_;
}

std::uint16_t TSimFlash::StagedSum()
{
    const auto& staged = Staged();
    return ByteSum16(staged.data(), staged.size());
}

std::string TSimFlash::Commit()
{
    // Called for its effect: with nothing staged it makes the zero buffer that the copies below
    // write into.
    Staged();
    // The reserved ranges keep the drive's own bytes: they go into the download, which then
    // becomes the flash.
    for (const SFlashRange& r : reserved_) {
        if (r.Address >= bytes_.size()) continue;
        const std::size_t end = std::min<std::size_t>(bytes_.size(), std::size_t{r.Address} + r.Length);
        std::copy(bytes_.begin() + r.Address, bytes_.begin() + static_cast<std::ptrdiff_t>(end),
                  staged_.begin() + r.Address);
    }
    bytes_.swap(staged_);
    // The inversion comes after the swap, so it changes the new contents and can hit a reserved
    // byte too: 0x5A becomes 0xA5.
    if (LyingAddress && *LyingAddress < bytes_.size()) bytes_[*LyingAddress] ^= 0xFF;
    staged_.clear();
    ++CommitCount;
    LastError.clear();
    if (StateFile.empty()) return {};
    // Written beside and renamed over, so the file is always a whole image.
    const std::string temporary = StateFile + ".new";
    {
        std::ofstream file(platform::PathFromUtf8(temporary), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!file) LastError = "cannot write the flash file " + StateFile;
    }
    std::error_code error;
    // A write error noted above skips the rename, so the earlier state file stays. The flash in
    // memory and CommitCount have already changed by then.
    if (LastError.empty()) std::filesystem::rename(platform::PathFromUtf8(temporary), platform::PathFromUtf8(StateFile), error);
    if (error) LastError = "cannot write the flash file " + StateFile;
    return LastError;
}

}  // namespace yfs::sim
