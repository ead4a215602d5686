// SPDX-License-Identifier: MIT
// Start-up in Updater mode, from FormCreate to the window ready: three 1 MiB scrambled candidates
// in the payload buffers, four simulated drives, every check on (checksum, hardware ID, model
// name, available models). Host time; the simulated drives answer at once.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/main_form.h"
#include "drive/atapi_transport.h"
#include "drive/pass_through_adapter.h"
#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"
#include "platform/clock.h"
#include "sim/sim_pass_through.h"
#include "ui/scripted_application.h"

namespace {

using namespace yfs;

// Times the main form from construction through FormCreate to destruction, against a simulated
// machine that is set up once and shared by all passes. Candidate packs an identity image with a
// given model, hardware ID and seed into a scrambled container, and the benchmark places three of
// these in payload buffers. The clock, pass-through and transport are installed by scoped objects
// declared before the loop, so they outlive every form. Each pass gets a new application and form,
// so no window state carries over.
std::vector<std::uint8_t> Candidate(const std::string& model, const std::string& hardwareId, std::uint32_t seed)
{
    SIdentityImageRecipe image;
    image.Size = 1 << 20;
    image.Model = model;
    image.Revision = "1.08";
    image.VendorInfo = "051201";
    image.HardwareIdBlockId = hardwareId;
    image.Seed = seed;
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.AtapiFlashType = 4;
    recipe.Banks = SplitIntoBanks(MakeIdentityImage(image), 0x10000);
    recipe.ReserveBlocks = {{0x1FD00, 0x300}};
    return BuildContainer(recipe).Bytes;
}

void BM_UpdaterStartupThreeCandidatesFourDrives(benchmark::State& state)
{
    const std::string m1 = "YOVA    DVD-RW YD-1608  ", m2 = "YOVA    DVD-RW YD-1700  ", m3 = "YOVA    CD-RW YC-5232   ";
    // Indexed by EPayloadBuffer; slots that are not filled stay empty and reach the form as empty
    // spans.
    std::array<std::vector<std::uint8_t>, 5> buffers;
    auto fill = [&buffers](EPayloadBuffer b, const std::vector<std::uint8_t>& content) {
        auto& bytes = buffers[static_cast<std::size_t>(b)];
        // The buffer takes its full capacity with zeros after the content. The content must fit in
        // that capacity, because std::copy does not grow the vector.
        bytes.assign(PayloadBufferLayout(b).Capacity, 0);
        std::copy(content.begin(), content.end(), bytes.begin());
    };
    fill(EPayloadBuffer::Yfs1, Candidate(m1, "A3", 1));
    fill(EPayloadBuffer::Yfs2, Candidate(m1, "B4", 2));
    fill(EPayloadBuffer::Yfs3, Candidate(m2, "C5", 3));

    platform::TVirtualClock clock;
    platform::TScopedClock useClock(clock);
    sim::TSimPassThrough passThrough;
    platform::TScopedScsiPassThrough usePassThrough(passThrough);
    // The first three drives match the three candidates in model and hardware ID; the fourth
    // matches none, and its model is also absent from the available models below.
    const std::pair<std::string, std::string> drives[] = {{m1, "A3"}, {m1, "B4"}, {m2, "C5"}, {m3, "D6"}};
    int letter = 2;
    for (const auto& [model, id] : drives) {
        sim::TSimDrive& drive = passThrough.AddDrive(letter++);
        // Splits the name as INQUIRY does, 8 characters of vendor and 16 of product: "YOVA    "
        // and "DVD-RW YD-1608  ".
        drive.Vendor = model.substr(0, 8);
        drive.Product = model.substr(8);
        drive.VendorHardwareId = id;
        drive.DiscInTray = true;
    }
    TPassThroughAdapter adapter;
    STransportOptions options;
    options.ProviderDirectory = "/nonexistent";
    UseAdapter(options, adapter);
    TAtapiImp transport(options);
    TScopedAtapiTransport useTransport(transport);

    const std::string text = "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nModelName=1\r\n"
                             "AvailableModel=1\r\n[AvailableModelNames]\r\n" + m1 + "\r\n" + m2 + "\r\n";
    const SParameter settings = LoadParametersFromText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        ui::TScriptedApplication application;
        application.Title = "startup-bench";
        // The settings are copied for the form, but the payload spans point into buffers, which
        // must therefore outlive it.
        TMainForm form(application, [&settings] { return settings; },
                       [&buffers](EPayloadBuffer b) { return std::span<const std::uint8_t>(buffers[static_cast<std::size_t>(b)]); });
        form.FormCreate();
        // Ready means the button is enabled and no message box was raised.
        if (!form.BitBtn2.Enabled() || !application.Boxes.empty()) state.SkipWithError("start-up did not get ready");
        benchmark::DoNotOptimize(form.ImageCheckSum);
    }
}
BENCHMARK(BM_UpdaterStartupThreeCandidatesFourDrives)->Unit(benchmark::kMillisecond);

}  // namespace
