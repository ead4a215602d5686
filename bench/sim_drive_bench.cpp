// SPDX-License-Identifier: MIT
// Host time of one command to the simulated drive. The baseline formats a trace line per command
// and keeps every line, as the drive once did; the drive itself keeps structured records in a
// bounded ring and formats only on demand. Also an MTK write of a whole bank into a 2 MiB flash,
// and a read of 256 bytes from it.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sim/sim_drive.h"

namespace {

using namespace yfs::sim;

constexpr std::uint8_t TestUnitReady[12] = {};

void BM_SimDrive_TestUnitReady_FormattingEveryCommand(benchmark::State& state)
{
    TSimDrive drive;
    drive.DiscInTray = true;
    std::vector<std::string> lines;  // what an eager trace kept
    for (auto _ : state) {
        benchmark::DoNotOptimize(drive.Execute(TestUnitReady, nullptr, 0, EDataDirection::None));
        lines.push_back(drive.Trace.LastLine());
    }
    state.counters["lines_kept"] = static_cast<double>(lines.size());
}

void BM_SimDrive_TestUnitReady(benchmark::State& state)
{
    TSimDrive drive;
    drive.DiscInTray = true;
    for (auto _ : state) benchmark::DoNotOptimize(drive.Execute(TestUnitReady, nullptr, 0, EDataDirection::None));
    state.counters["records_kept"] = static_cast<double>(drive.Trace.Records().size());
}

TSimDrive& FlashDrive(TSimDrive& drive)
{
    SFlashSetup setup;
    setup.Size = 2u << 20;
    if (!drive.SetUpFlash("1", setup).empty()) throw std::runtime_error("no flash");
    drive.DiscInTray = true;
    return drive;
}

void BM_SimDrive_MtkWriteOfABank(benchmark::State& state)
{
    TSimDrive drive;
    FlashDrive(drive);
    std::vector<std::uint8_t> bank(65534, 0x5A);
    const std::uint8_t write[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0xA0, 0x05, 0x00, 0xFF, 0xFE, 0x00, 0x00};
    for (auto _ : state) {
        if (!drive.Execute(write, bank.data(), 65534, EDataDirection::Out).Good) state.SkipWithError("refused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65534);
}

void BM_SimDrive_ReadCommand256(benchmark::State& state)
{
    TSimDrive drive;
    FlashDrive(drive);
    std::uint8_t piece[256];
    const std::uint8_t read[12] = {0x5A, 0x00, 0x38, 0x59, 0x4F, 0x11, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00};
    for (auto _ : state) {
        if (!drive.Execute(read, piece, 256, EDataDirection::In).Good) state.SkipWithError("refused");
        benchmark::DoNotOptimize(piece);
    }
}

BENCHMARK(BM_SimDrive_TestUnitReady_FormattingEveryCommand);
BENCHMARK(BM_SimDrive_TestUnitReady);
BENCHMARK(BM_SimDrive_MtkWriteOfABank)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SimDrive_ReadCommand256);

}  // namespace
