// SPDX-License-Identifier: MIT
// While a command is out, the window goes on answering the system: the transport's wait calls the
// window's paint-only pump, and no user input reaches a handler meanwhile. A provider completes a
// request from a thread of its own, knowing the event by nothing but the handle the request
// carries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "drive/atapi_transport.h"
#include "platform/clock.h"
#include "sim/sim_aspi_provider.h"
#include "support/hanging_pass_through.h"
#include "support/sim_transport.h"
#include "ui/scripted_application.h"

namespace yfs {
namespace {

constexpr BYTE TestUnitReady[12] = {};

// The window's pump as the updater installs it, and a click the user makes meanwhile.
struct SWindow {
    ui::TScriptedApplication Application;
    bool Clicked = false;
    SWindow()
    {
        Application.PendingInput.push_back([this] { Clicked = true; });
    }
    std::function<void()> Pump()
    {
        return [this] { Application.ProcessPaintMessages(); };
    }
};

// A provider's command that never completes: the window is painted all through the transport's
// 60-second wait, and the click stays queued until the window pumps input again.
TEST(TransportWait, TheWindowIsPaintedWithoutInputWhileAProvidersCommandHangs)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 0, 0);
    TAtapiImp& transport = sim.StartProvider();
    SWindow window;
    transport.SetWaitPump(window.Pump());
    drive.Faults.push_back({0x1B, 1, {}, true});

    const BYTE closeTray[12] = {0x1B, 0x00, 0x00, 0x00, 0x03};
    EXPECT_FALSE(SendAtapiCommand(0, closeTray, nullptr, 0, 0));
    // Every WaitPumpIntervalMs of the wait, and the wait itself is as long as it was.
    EXPECT_GE(window.Application.PaintPumps, static_cast<long>(CompletionWaitMs / WaitPumpIntervalMs) - 1);
    EXPECT_EQ(window.Application.Pumps, 0);
    EXPECT_FALSE(window.Clicked);
    ASSERT_TRUE(transport.LastFailedCommand());
    EXPECT_TRUE(transport.LastFailedCommand()->TimedOut);
    window.Application.ProcessMessages();
    EXPECT_TRUE(window.Clicked) << "the click was queued, not lost";
}

// The built-in adapter's call blocks: it runs off the window's thread, which goes on pumping
// (repaints only) until the call returns.
TEST(TransportWait, TheBuiltInAdaptersBlockingCallLeavesTheWindowPumping)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.PassThrough.AddDrive(2);
    drive.DiscInTray = true;
    test::THangingPassThrough hanging(sim.PassThrough, 0x00);
    platform::TScopedScsiPassThrough useHanging(hanging);
    TAtapiImp& transport = sim.StartBuiltIn();
    ASSERT_EQ(transport.DeviceCount(), 1);
    SWindow window;
    long pumpsWhileHanging = 0;
    window.Application.Pumped = [&] {
        if (!hanging.Hanging) return;
        // The drive answers once the window has been pumped a few times during the command.
        if (++pumpsWhileHanging == 3) hanging.Released.Set();
    };
    transport.SetWaitPump(window.Pump());

    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(pumpsWhileHanging, 3) << "the window was not pumped while the call was out";
    EXPECT_NE(hanging.CallingThread, std::this_thread::get_id());
    EXPECT_EQ(window.Application.Pumps, 0);
    EXPECT_FALSE(window.Clicked);

    // Without a window the call is made where the command is sent.
    transport.SetWaitPump(nullptr);
    hanging.Released.Set();
    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(hanging.CallingThread, std::this_thread::get_id());
}

// A provider as a real one behaves: it answers SS_PENDING, and later, on a thread of its own,
// publishes the status and sets the event whose handle SRB_PostProc carries. Without a window to
// pump, the transport learns of the completion only through that event: a drive listing and a run
// of commands take milliseconds each, not the sixty seconds of the completion wait. (A failure
// takes that minute once: the test stops at the first slow command.)
TEST(TransportWait, AProviderCompletesOnItsOwnThreadThroughTheHandleItWasGiven)
{
    platform::TRealClock clock;
    platform::TScopedClock useClock(clock);
    sim::TSimAspiProvider provider;
    provider.AsyncDelayMs = 10;  // on a thread of its own, as the real clock schedules
    provider.AddDrive(0, 0, 0).DiscInTray = true;
    STransportOptions options;
    options.Print = [](const std::string&) {};
    options.Provider = SAspiEntryPoints{[&provider] { return provider.GetASPI32SupportInfo(); },
                                        [&provider](void* block) { return provider.SendASPI32Command(block); }};
    const auto seconds = [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    TAtapiImp transport(options);
    TScopedAtapiTransport useTransport(transport);
    ASSERT_LT(seconds(), 2.0) << "the listing's INQUIRY waited for its completion";
    ASSERT_EQ(transport.DeviceCount(), 1);
    EXPECT_EQ(std::string(transport.Device(0).Identification).substr(0, 4), "YOVA");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0)) << i;
        ASSERT_LT(seconds(), 2.0) << "command " << i << " waited for its completion";
    }
    for (int i = 0; i < 200 && provider.PendingCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(provider.PendingCount(), 0);
}

}  // namespace
}  // namespace yfs
