// SPDX-License-Identifier: MIT
// Host time of the read-back verification of a 1 MiB image against the simulated drive: 4 096
// read commands through the transport and the built-in adapter, and one message pump per read
// and per compared byte on the Qt backend (about a million calls), on the virtual clock. The
// baseline in the same run is a memcpy of 1 MiB.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <vector>

#include "drive/atapi_transport.h"
#include "drive/pass_through_adapter.h"
#include "flash/flash_context.h"
#include "flash/verify.h"
#include "platform/clock.h"
#include "sim/sim_pass_through.h"
#include "ui/controls.h"
#include "ui/qt/qt_application.h"

namespace {

constexpr std::size_t ImageBytes = 1u << 20;

void BM_Memcpy1MiB(benchmark::State& state)
{
    std::vector<std::uint8_t> from(ImageBytes, 0x5A), to(ImageBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), ImageBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes));
}
BENCHMARK(BM_Memcpy1MiB)->Unit(benchmark::kMicrosecond);

void BM_VerifyReadBack1MiB(benchmark::State& state)
{
    yfs::platform::TVirtualClock clock;
    yfs::platform::TScopedClock useClock(clock);
    yfs::sim::TSimPassThrough passThrough;
    yfs::platform::TScopedScsiPassThrough usePassThrough(passThrough);
    yfs::sim::TSimDrive& drive = passThrough.AddDrive(2);
    drive.DiscInTray = true;
    std::vector<std::uint8_t> image(ImageBytes);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 7);
    yfs::sim::SFlashSetup setup;
    setup.Size = ImageBytes;
    setup.InitImage = image;
    if (!drive.SetUpFlash("4", setup).empty()) state.SkipWithError("no flash");
    yfs::TPassThroughAdapter adapter;
    yfs::STransportOptions options;
    options.ProviderDirectory = "/nonexistent";
    options.Print = [](const std::string&) {};
    yfs::UseAdapter(options, adapter);
    yfs::TAtapiImp transport(options);
    yfs::TScopedAtapiTransport useTransport(transport);

    yfs::ui::TQtApplication application;
    yfs::ui::TListBox list("ListBox1", nullptr);
    yfs::ui::TProgressBar bar("ProgressBar1", nullptr);
    bar.Max = 65536;
    yfs::SLoadedFirmware firmware;
    firmware.FirmwareData = image;
    firmware.FirmwareDataLength = static_cast<std::uint32_t>(image.size());
    yfs::SFlashContext context{application, list, bar, {}, nullptr, true, firmware};
    for (auto _ : state) {
        if (!yfs::VerifyFlash(context, 0, 0)) state.SkipWithError("verification failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ImageBytes));
}
BENCHMARK(BM_VerifyReadBack1MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
