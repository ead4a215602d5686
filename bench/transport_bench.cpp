// SPDX-License-Identifier: MIT
// Host time of one SendAtapiCommand through the transport to the simulated drive: through the
// ASPI provider completing at once, through the provider completing later through the request's
// event (on the real clock, from another thread), and through the built-in adapter and the
// pass-through attachment.

#include <benchmark/benchmark.h>

#include "drive/atapi_transport.h"
#include "drive/pass_through_adapter.h"
#include "platform/clock.h"
#include "sim/sim_aspi_provider.h"
#include "sim/sim_pass_through.h"

namespace {

using namespace yfs;

// Measures the round trip of a single command over different transports with one shared loop. Run
// names no transport: SendAtapiCommand uses the one that TScopedAtapiTransport has installed, so
// each case must build its drive and transport and install them before calling Run. Set-up stays
// outside the timed loop.
constexpr BYTE TestUnitReady[12] = {};
// Byte 4 is the allocation length: 0xFF asks for 255 bytes, the same length the INQUIRY case
// passes to Run.
constexpr BYTE Inquiry[12] = {0x12, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A length of 0 sends no buffer and no direction flag; any other length reads into reply, so it
// must not exceed 256.
void Run(benchmark::State& state, const BYTE command[12], WORD length)
{
    BYTE reply[256] = {};
    for (auto _ : state) {
        if (!SendAtapiCommand(0, command, length > 0 ? reply : nullptr, length, length > 0 ? SRB_DIR_IN : 0))
            state.SkipWithError("command failed");
        benchmark::DoNotOptimize(reply);
    }
}

void ProviderCase(benchmark::State& state, bool asynchronous, const BYTE command[12], WORD length)
{
    sim::TSimAspiProvider provider;
    provider.Asynchronous = asynchronous;
    // The disc matters because TEST UNIT READY reports a drive without a medium as not ready,
    // which would fail the run.
    provider.AddDrive(0, 0, 0).DiscInTray = true;
    STransportOptions options;
    // Both entry points capture provider by reference; it is declared before the transport and so
    // outlives it.
    options.Provider = SAspiEntryPoints{[&] { return provider.GetASPI32SupportInfo(); },
                                        [&](void* block) { return provider.SendASPI32Command(block); }};
    TAtapiImp transport(options);
    TScopedAtapiTransport use(transport);
    Run(state, command, length);
    // Read after the loop, to show how many requests the provider has kept.
    state.counters["trace_lines"] = static_cast<double>(provider.Requests.size());
}

void BM_ProviderSynchronous_TestUnitReady(benchmark::State& state) { ProviderCase(state, false, TestUnitReady, 0); }
void BM_ProviderSynchronous_Inquiry255(benchmark::State& state) { ProviderCase(state, false, Inquiry, 255); }
void BM_ProviderAsynchronous_TestUnitReady(benchmark::State& state) { ProviderCase(state, true, TestUnitReady, 0); }

void BM_BuiltInAdapter_TestUnitReady(benchmark::State& state)
{
    sim::TSimPassThrough passThrough;
    // This is the only drive, so the drive index 0 used by Run refers to it although its letter
    // number is 2.
    passThrough.AddDrive(2).DiscInTray = true;
    platform::TScopedScsiPassThrough usePassThrough(passThrough);
    TPassThroughAdapter adapter;
    STransportOptions options;
    options.ProviderDirectory = "/nonexistent";
    UseAdapter(options, adapter);
    TAtapiImp transport(options);
    TScopedAtapiTransport use(transport);
    Run(state, TestUnitReady, 0);
}

BENCHMARK(BM_ProviderSynchronous_TestUnitReady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProviderSynchronous_Inquiry255)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProviderAsynchronous_TestUnitReady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuiltInAdapter_TestUnitReady)->Unit(benchmark::kMicrosecond);

}  // namespace
