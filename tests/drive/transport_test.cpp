// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "drive/atapi_transport.h"
#include "support/sim_transport.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

// Exercises the transport from the drive listing through sending, waiting and aborting to the
// choice of provider. Drives are added before the transport starts, because the listing is made
// then and `SendAtapiCommand` takes an index into it. Most tests run on a simulated clock, so a
// wait of a minute costs no real time and can be checked to the millisecond. The last ones build
// transports from options that point at library files on disk.
constexpr BYTE TestUnitReady[12] = {};

TEST(AtapiTransport, ScanIsAdapterMajorAndListsOnlyCdRoms)
{
    test::TSimTransport sim;
    // The scan covers only as many adapters as the provider reports, so the drive on adapter 1
    // needs a count of 2.
    sim.Provider.AdapterCount = 2;
    sim.Provider.AddDrive(1, 0, 0).Product = "third";
    sim.Provider.AddDrive(0, 1, 0).Product = "second";
    // At 0:2:0 the disk sits between "second" (0:1:0) and "third" (1:0:0). If it were listed,
    // "third" would move from index 2 to 3.
    sim::TSimDrive& disk = sim.Provider.AddDrive(0, 2, 0);
    disk.DeviceType = 0x00;  // a hard disk
    sim.Provider.AddDrive(0, 0, 0).Product = "first";
    TAtapiImp& transport = sim.StartProvider();

    ASSERT_EQ(transport.DeviceCount(), 3);
    const char* expected[] = {"first", "second", "third"};
    // The drives were added out of order, so this order can come only from the addresses. The
    // product name starts after the 8 vendor characters, and finding the text at position 0 means
    // the name begins with it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(transport.Device(i).Identification).substr(8, 16).find(expected[i]), 0u) << i;
    EXPECT_EQ(transport.Device(2).Adapter, 1);
    EXPECT_EQ(disk.CommandCount(0x12), 0);  // not a CD-ROM: no INQUIRY
    // 8 vendor, 16 product and 4 revision characters, closed by a NUL.
    EXPECT_EQ(std::strlen(transport.Device(0).Identification), 28u);
    // Every address was asked: 2 adapters x 8 targets x 8 LUNs.
    const auto requests = sim.Provider.Requests.Lines();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const std::string& r) { return r.rfind("GET_DEV_TYPE", 0) == 0; }),
              128);
}

TEST(AtapiTransport, OutOfRangeIndexSendsNothing)
{
    test::TSimTransport sim;
    TAtapiImp& transport = sim.StartProvider();
    EXPECT_EQ(transport.DeviceCount(), 0);
    // Taken after start-up, because the scan itself has filled the request log.
    const auto before = sim.Provider.Requests.size();
    EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(sim.Provider.Requests.size(), before);
}

TEST(AtapiTransport, FinalStatusAfterSubmissionReturnsWithoutWaiting)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 0, 0);
    drive.DiscInTray = true;
    sim.StartProvider();
    const auto start = sim.Clock.NowMs();
    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    // Exact equality: even one step of waiting would move the simulated clock.
    EXPECT_EQ(sim.Clock.NowMs(), start);
    // Direction 0 goes out as the event-notify flag alone.
    const std::string last = sim.Provider.Requests.LastLine();
    EXPECT_NE(last.find("flags 40 len 0"), std::string::npos) << last;
}

TEST(AtapiTransport, AsynchronousCompletionThroughTheEvent)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 0, 0);
    drive.DiscInTray = true;
    sim.StartProvider();
    // The handler answers any command with success, no sense and a completion 1500 ms later. It is
    // installed after start-up so that the listing is not slowed.
    drive.VendorHandler = [](const std::uint8_t*, std::uint8_t*, std::uint32_t, sim::EDataDirection) {
        return std::optional<sim::SCommandOutcome>(sim::SCommandOutcome{true, {}, 1500});
    };
    const BYTE slow[12] = {0xF0};
    const auto start = sim.Clock.NowMs();
    EXPECT_TRUE(SendAtapiCommand(0, slow, nullptr, 0, 0));
    // The exact figure shows that the wait ends with the completion itself, neither at a later
    // poll nor at the time limit.
    EXPECT_EQ(sim.Clock.NowMs() - start, 1500u);
    EXPECT_EQ(sim.Provider.PendingCount(), 0);
}

TEST(AtapiTransport, CommandThatNeverCompletesIsAbortedAfter60Seconds)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 0, 0);
    sim.StartProvider();
    // The last field makes the first TEST UNIT READY hang, so it never completes and returns no
    // sense.
    drive.Faults.push_back({0x00, 1, {}, true});
    const auto start = sim.Clock.NowMs();
    EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    EXPECT_EQ(sim.Clock.NowMs() - start, 60'000u);
    const auto requests = sim.Provider.Requests.Lines();
    // The abort must be the last request and the hung command the one right before it.
    const std::string& exec = requests[requests.size() - 2];
    const std::string& abort = requests.back();
    // Cuts out what stands between "block " (6 characters) and " cdb": from "block X cdb" it takes
    // X. The comparison then proves that the abort names the very block that hung, not merely that
    // some abort was sent.
    const std::string block = exec.substr(exec.find("block ") + 6, exec.find(" cdb") - exec.find("block ") - 6);
    EXPECT_EQ(abort, "ABORT " + block);
    EXPECT_EQ(sim.Provider.PendingCount(), 0);
}

TEST(AtapiTransport, SenseOfTheLastCommand)
{
    test::TSimTransport sim;
    sim::TSimDrive& drive = sim.Provider.AddDrive(0, 0, 0);
    sim.StartProvider();
    BYTE sense[SENSE_LEN];
    EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));  // no disc
    // The call fills the buffer and returns the sense key: 2 is "not ready", and 3Ah in byte 12 is
    // "medium not present".
    EXPECT_EQ(sim.Transport().GetSenseData(sense), 0x02);
    EXPECT_EQ(sense[12], 0x3A);
    drive.DiscInTray = true;
    EXPECT_TRUE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    // The buffer still holds the sense of the failed command, so the zeros checked next must have
    // been written by this call. A command that succeeds leaves no old error behind.
    EXPECT_EQ(sim.Transport().GetSenseData(sense), 0);
    EXPECT_TRUE(std::all_of(sense, sense + SENSE_LEN, [](BYTE b) { return b == 0; }));
}

TEST(AtapiTransport, StartUpMessagesWithoutAProvider)
{
    {
        test::TSimTransport sim;  // no CD-ROM letter at all
        TAtapiImp& transport = sim.StartBuiltIn();
        EXPECT_EQ(sim.Printed, std::vector<std::string>{"No CD-ROM Drive detected"});
        EXPECT_EQ(transport.DeviceCount(), 0);
        EXPECT_EQ(transport.Provider(), EAspiProvider::None);
    }
    {
        test::TSimTransport sim;
        sim.PassThrough.AddDrive(2);
        const platform::SOsVersionInfo windows9x{platform::VER_PLATFORM_WIN32_WINDOWS};
        // Held in an optional so that the override can end right after start-up. It has to be in
        // force while the transport picks its provider; the checks below show that the choice
        // lasts after it is gone.
        std::optional<platform::TScopedOsVersion> use9x{windows9x};
        TAtapiImp& transport = sim.StartBuiltIn();
        use9x.reset();
        // The drive on C exists but is not used on this platform, and the message differs from the
        // one for a machine without a drive.
        EXPECT_EQ(sim.Printed, std::vector<std::string>{"WNASPI32.DLL not found"});
        EXPECT_EQ(transport.DeviceCount(), 0);
        EXPECT_FALSE(SendAtapiCommand(0, TestUnitReady, nullptr, 0, 0));
    }
}

TEST(AtapiTransport, ProviderLibraryNeedsBothEntryPoints)
{
    // A library with only one entry point counts as missing: the built-in adapter takes over.
    test::TSimTransport sim;
    sim.PassThrough.AddDrive(2).DiscInTray = true;
    STransportOptions options;
    options.ProviderDirectory = PARTIAL_PROVIDER_DIR;
    // The lambda refers to `sim`, which is declared first and so outlives the transport that
    // prints through it.
    options.Print = [&sim](const std::string& line) { sim.Printed.push_back(line); };
    TAtapiImp transport(options);
    EXPECT_EQ(transport.Provider(), EAspiProvider::BuiltInAdapter);

    STransportOptions real;
    real.ProviderDirectory = SIM_PROVIDER_DIR;
    TAtapiImp loaded(real);
    EXPECT_EQ(loaded.Provider(), EAspiProvider::Library);
}

TEST(AtapiTransport, OnlyAProviderThatSaysSoDeclinesRestarts)
{
    // The simulated provider, copied beside a configuration that marks its drives as a demo's.
    test::TTempDirectory dir;
    // Each configuration gets a folder of its own with its own copy of the library, so the two
    // transports cannot share settings. The result is the folder, not the library's path.
    const auto copy = [&dir](const std::string& name, const std::string& config) {
        const auto folder = dir.Root() / name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(std::filesystem::path(SIM_PROVIDER_DIR) / "WNASPI32.DLL", folder / "WNASPI32.DLL");
        // The temporary stream is closed at the end of this statement, so the configuration is
        // complete on disk before a transport loads the library.
        std::ofstream(folder / "wnaspi32-sim.ini") << config;
        return folder.string();
    };
    STransportOptions demo;
    demo.ProviderDirectory = copy("demo", "decline-restart=1\n[drive]\naddress=0:0:0\n");
    demo.Print = [](const std::string&) {};
    TAtapiImp demoTransport(demo);
    ASSERT_EQ(demoTransport.Provider(), EAspiProvider::Library);
    EXPECT_TRUE(demoTransport.ProviderDeclinesRestart());

    // Starts from the demo's options, so the silent printer is kept and the folder is the only
    // difference.
    STransportOptions plain = demo;
    plain.ProviderDirectory = copy("plain", "[drive]\naddress=0:0:0\n");
    TAtapiImp plainTransport(plain);
    ASSERT_EQ(plainTransport.Provider(), EAspiProvider::Library);
    EXPECT_FALSE(plainTransport.ProviderDeclinesRestart());

    // A provider without the entry point (any real one), and the built-in adapter.
    test::TSimTransport sim;
    sim.PassThrough.AddDrive(2);
    EXPECT_FALSE(sim.StartBuiltIn().ProviderDeclinesRestart());
}

#if !defined(_WIN32)  // modes and owners as Linux has them
// A provider library that another local user could have changed is refused with the reason, and
// the built-in adapter serves the drives as when there is no library.
TEST(AtapiTransport, RefusedProviderLibraryLeavesTheDrivesToTheBuiltInAdapter)
{
    test::TTempDirectory dir;
    const auto folder = dir.Root() / "shared";
    std::filesystem::create_directories(folder);
    int starts = 0;
    STransportOptions options;
    options.ProviderDirectory = folder.string();
    options.Print = [](const std::string&) {};
    // Counts the call and then returns 0 through the comma operator: the built-in adapter was
    // asked and found no drives.
    options.PassThroughInit = [&starts] { return ++starts, 0; };
    {
        TAtapiImp transport(options);  // no library there: the built-in adapter
        EXPECT_EQ(starts, 1);
        // A library that is simply absent is no refusal, so the text stays empty.
        EXPECT_EQ(transport.ProviderRefusal(), "");
    }
    std::filesystem::copy_file(std::filesystem::path(SIM_PROVIDER_DIR) / "WNASPI32.DLL", folder / "WNASPI32.DLL");
    std::ofstream(folder / "wnaspi32-sim.ini") << "[drive]\naddress=0:0:0\n";
    // `replace` sets the mode to exactly 1777 whatever the umask left, and the refusal text below
    // quotes that number.
    std::filesystem::permissions(folder, std::filesystem::perms::all | std::filesystem::perms::sticky_bit,
                                 std::filesystem::perm_options::replace);
    sim::TSimPassThrough passThrough;
    passThrough.AddDrive(4);
    platform::TScopedScsiPassThrough usePassThrough(passThrough);
    TPassThroughAdapter adapter;
    // The counting stub finds no drives, so a real adapter over the simulated pass-through takes
    // its place before the second transport starts.
    UseAdapter(options, adapter);
    TAtapiImp transport(options);
    // This is the check that tells the two apart: the library's configuration also describes one
    // drive, so the device count would be 1 either way.
    EXPECT_EQ(transport.Provider(), EAspiProvider::BuiltInAdapter);
    EXPECT_EQ(transport.DeviceCount(), 1);
    EXPECT_EQ(transport.ProviderRefusal(), "refusing the provider library " + (folder / "WNASPI32.DLL").string() +
                                               ": the folder's mode 1777 lets the group or others write to it. Only "
                                               "a library that no one but you or root can change is loaded.");
}
#endif

}  // namespace
}  // namespace yfs
