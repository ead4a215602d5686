// SPDX-License-Identifier: MIT
// Host time to flash a 1 MiB image into a simulated drive that really flashes, per way of
// flashing (each row of the flash table and the CVT image procedure), on the virtual clock: the
// drive's busy time and every wait cost no host time. The baseline copies the same megabyte with
// memcpy in the same run. Setting up the drive and the transport is not timed.
// (MTK5 drives take banks 1 and 0 only: 128 KiB of the image.)

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_wait.h"
#include "firmware/firmware_identity.h"
#include "firmware/identity_image.h"
#include "flash/flash_procedures.h"
#include "flash/flash_table.h"
#include "support/flash_window.h"
#include "support/sim_transport.h"
#include "ui/scripted_application.h"

namespace {

using namespace yfs;

constexpr std::uint32_t MiB = 1u << 20;
constexpr std::uint32_t Banks = MiB / 65536;

// 1 MiB in 16 banks of 65 534 bytes sent, each followed by two zero bytes.
const std::vector<std::uint8_t>& Image()
{
    static const auto image = [] {
        SIdentityImageRecipe recipe;
        recipe.Size = MiB;
        recipe.Model = "YOVA    DVD-RW YD-1608  ";
        recipe.Revision = "2.00";
        recipe.SecondRevision = "2.07";
        recipe.Seed = 7;
        auto bytes = MakeIdentityImage(recipe);
        for (std::uint32_t bank = 0; bank < Banks; ++bank) bytes[bank * 65536 + 65534] = bytes[bank * 65536 + 65535] = 0;
        return bytes;
    }();
    return image;
}

// One drive with a 1 MiB flash of `simType` behind the built-in adapter, and the window a
// procedure reports to.
struct SRig : yfs::test::TFlashWindow {
    explicit SRig(const std::string& simType, std::uint8_t flashType)
    {
        sim::TSimDrive& drive = Sim.PassThrough.AddDrive(2);
        drive.DiscInTray = true;
        sim::SFlashSetup setup;
        setup.Size = MiB;
        setup.InitImage = std::vector<std::uint8_t>(MiB, 0x11);
        if (!drive.SetUpFlash(simType, setup).empty()) throw std::runtime_error("no flash");
        Sim.StartBuiltIn();
        Firmware.FirmwareData = Image();
        Firmware.FirmwareDataLength = MiB;
        Firmware.CvtMode = flashType == 0;
        Firmware.CurrentFirmware.AtapiFlashType = flashType;
        Firmware.CurrentFirmware.MaxBankSize = 65536;
        Firmware.CurrentFirmware.BankSizes.assign(Banks, 65534);
        Firmware.CurrentFirmware.HeaderCheckSum = CheckSum16(Image().data(), Image().size());
    }

    test::TSimTransport Sim;
};

TFlashResult FlashCvt(SFlashContext& context, EDriveIndex drive)
{
    const SLoadedFirmware& f = context.Firmware;
    return FlashCvtImage(context, drive, {f.FirmwareData.data(), f.FirmwareDataLength},
                         CvtBlockCount(f.FirmwareDataLength), f.CurrentFirmware.HeaderCheckSum, 0);
}

void BM_Flash1MiB(benchmark::State& state, std::string simType, std::uint8_t flashType, TAtapiFlashProcedure procedure)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<SRig>(simType, flashType);
        state.ResumeTiming();
        const TFlashResult result = procedure != nullptr ? procedure(rig->Context, 0) : FlashCvt(rig->Context, 0);
        state.PauseTiming();
        if (result) state.SkipWithError(result->c_str());
        if (rig->Sim.PassThrough.Drive(2)->Flash()->CommitCount != 1) state.SkipWithError("not committed");
        rig.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MiB);
}

void BM_Memcpy1MiB(benchmark::State& state)
{
    std::vector<std::uint8_t> to(MiB);
    const std::vector<std::uint8_t>& from = Image();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), MiB);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * MiB);
}

// A fixed count: the untimed set-up of each drive costs more than the flash itself.
constexpr benchmark::IterationCount FlashIterations = 200;

// Every row of the flash table, named by its type, then CVT.
const int Registered = [] {
    benchmark::RegisterBenchmark("BM_Memcpy1MiB", BM_Memcpy1MiB)->Unit(benchmark::kMillisecond);
    for (const SAtapiFlashEntry& entry : AtapiFlashTable()) {
        std::string name(AtapiFlashTypeName(entry.Type));
        for (char& c : name)
            if (c == ' ') c = '_';
        benchmark::RegisterBenchmark(("BM_Flash1MiB/" + name).c_str(), BM_Flash1MiB, std::to_string(entry.Type),
                                     entry.Type, entry.Procedure)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(FlashIterations);
    }
    benchmark::RegisterBenchmark("BM_Flash1MiB/CVT", BM_Flash1MiB, std::string("cvt"), std::uint8_t{0},
                                 TAtapiFlashProcedure{nullptr})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(FlashIterations);
    return 0;
}();

}  // namespace
