// SPDX-License-Identifier: MIT
// Asynchronous completion on the real clock: a provider completes each request on another
// thread, publishing the status and then setting the request's event, as real providers do. The
// transport must see every good command as good and never touch what it no longer owns (run it
// under ThreadSanitizer: the tsan preset).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "drive/atapi_transport.h"
#include "platform/clock.h"
#include "sim/sim_aspi_provider.h"

namespace yfs {
namespace {

TEST(AsynchronousCompletion, ThousandsOfCommandsOnTheRealClock)
{
    platform::TRealClock clock;
    platform::TScopedClock useClock(clock);
    sim::TSimAspiProvider provider;
    sim::TSimDrive& drive = provider.AddDrive(0, 0, 0);
    drive.DiscInTray = true;
    STransportOptions options;
    options.Print = [](const std::string&) {};
    options.Provider = SAspiEntryPoints{[&provider] { return provider.GetASPI32SupportInfo(); },
                                        [&provider](void* block) { return provider.SendASPI32Command(block); }};
    TAtapiImp transport(options);
    TScopedAtapiTransport useTransport(transport);
    ASSERT_EQ(transport.DeviceCount(), 1);

    // Bounded in count and in time: at most 5 000 commands or two seconds.
    const BYTE testUnitReady[12] = {};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int sent = 0, failed = 0;
    while (sent < 5000 && std::chrono::steady_clock::now() < until) {
        if (!SendAtapiCommand(0, testUnitReady, nullptr, 0, 0)) ++failed;
        ++sent;
    }
    EXPECT_GT(sent, 100);
    EXPECT_EQ(failed, 0) << "of " << sent;
    // Let the last completions leave the provider before it goes.
    for (int i = 0; i < 200 && provider.PendingCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(provider.PendingCount(), 0);
}

}  // namespace
}  // namespace yfs
