// SPDX-License-Identifier: MIT
// Loading a 1 MiB scrambled container, the image checksum and the INQUIRY template search, each
// beside memcpy of the same 1 MiB.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "firmware/firmware_identity.h"
#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"
#include "firmware/yfs_container.h"

namespace {

// Measures five operations at one common size, so their byte rates can be compared directly.
// RawImage builds a plain identity image that the copy, checksum and search cases read as it is,
// while ScrambledContainer packs that same image into banks for the two parsing cases. Every case
// prepares its input before the timed loop, so building images and containers never counts.
constexpr std::size_t MiB = 1 << 20;

std::vector<std::uint8_t> RawImage()
{
    yfs::SIdentityImageRecipe recipe;
    recipe.Size = MiB;
    recipe.Model = "YOVA    DVD-RW YD-1608  ";
    recipe.Revision = "1.07";
    return yfs::MakeIdentityImage(recipe);
}

std::vector<std::uint8_t> ScrambledContainer()
{
    yfs::SContainerRecipe recipe;
    recipe.ScrambleMode = yfs::ScrambleModeYfs3;
    recipe.MaxBankSize = 0x10000;
    recipe.Banks = yfs::SplitIntoBanks(RawImage(), 0x10000);  // 16 banks of 64 KiB
    return yfs::BuildContainer(recipe).Bytes;
}

void BM_Memcpy1MiB(benchmark::State& state)
{
    const auto source = RawImage();
    std::vector<std::uint8_t> target(MiB);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), MiB);
        // The copied bytes are never read, so exposing the pointer and then clobbering memory
        // forces the writes to happen; without both, the compiler could drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_Memcpy1MiB);

void BM_LoadScrambledContainer1MiB(benchmark::State& state)
{
    const auto container = ScrambledContainer();
    for (auto _ : state) {
        // As a loader does it: length, a zero-filled image, parse.
        const std::uint32_t length = yfs::GetYFSLength(container);
        // Allocation and zero-filling are inside the timed loop on purpose: the gap to the
        // parse-only case below is the cost of getting a fresh image.
        std::vector<std::uint8_t> image(length, 0);
        yfs::SYFSParameter record;
        if (!yfs::ParseFirmwareImage(container, record, image)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_LoadScrambledContainer1MiB);

// The parse alone, into an image the caller keeps from one load to the next.
void BM_ParseScrambledContainer1MiB(benchmark::State& state)
{
    const auto container = ScrambledContainer();
    // Sized once from the container's own length, so the loop reuses one buffer and each parse
    // overwrites the previous result.
    std::vector<std::uint8_t> image(yfs::GetYFSLength(container), 0);
    for (auto _ : state) {
        yfs::SYFSParameter record;
        if (!yfs::ParseFirmwareImage(container, record, image)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_ParseScrambledContainer1MiB);

void BM_CheckSum16_1MiB(benchmark::State& state)
{
    const auto image = RawImage();
    // The sum goes straight to DoNotOptimize, since an unused result could let the call be
    // removed.
    for (auto _ : state) benchmark::DoNotOptimize(yfs::CheckSum16(image));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_CheckSum16_1MiB);

void BM_FindInquiryTemplates1MiB(benchmark::State& state)
{
    const auto image = RawImage();
    for (auto _ : state) benchmark::DoNotOptimize(yfs::FindInquiryTemplates(image));
    // Counts the full image per pass, however much of it the search reads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MiB));
}
BENCHMARK(BM_FindInquiryTemplates1MiB);

}  // namespace
