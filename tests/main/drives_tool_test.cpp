// SPDX-License-Identifier: MIT
// yfs-tool drives with the simulated provider plug-in beside it, and without it.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

// Runs the yfs-tool binary as a child process and checks its exit code, output and command traces
// against simulated drives. The fixture builds a private folder holding the tool, the provider
// plug-in and a runtime directory; a test writes the simulator's settings with Configure, then
// launches the copied tool with Tool. Settings and traces pass between test and child only as
// files in that folder, so Configure has to come before the run that depends on it. The last test
// bypasses the fixture and runs the tool from its build path.
class DrivesTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lock of the drives in a runtime folder of this test's own.
        fs::create_directories(dir_ / "runtime");
        // Replace rather than add, so the folder ends up as 0700 whatever the umask gave it; the
        // XDG rules want a runtime directory open to its owner alone.
        fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        // The tool is copied, not run in place, so that the plug-in and its ini file can sit in
        // the same folder as the executable.
        fs::copy_file(YFS_TOOL_PATH, dir_ / "yfs-tool");
        fs::copy_file(SIM_PROVIDER_PATH, dir_ / "WNASPI32.DLL");
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a child process can read it. A second call replaces the earlier settings.
    void Configure(const std::string& text) { std::ofstream(dir_ / "wnaspi32-sim.ini") << text; }
    test::SProcessResult Tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), (dir_ / "yfs-tool").string());
        return RunProcess(args);
    }
    test::TTempDirectory temp_;
    // Initialised from temp_, so it must stay declared after it: members are built in declaration
    // order.
    const fs::path dir_ = temp_.Root();
};

// The text opens with a section header, so general settings such as trace= go in front of it. The
// tool numbers the drives from 0 in this order: 0 has a disc, 1 has its tray open, and the type=0
// entry gets no number.
const char* ThreeDrives =
    "[drive]\naddress=0:0:0\nvendor=YOVA\nproduct=DVD-RW YD-1608\nrevision=1.07\nvendor-info=050728\n"
    "hardware-id=A3\ndisc=1\n"
    "[drive]\naddress=0:1:0\nvendor=PIONEER\nproduct=DVD-RW  DVR-110D\nrevision=1.41\ninquiry-hardware-id=P1\n"
    "tray=open\n"
    "[drive]\naddress=1:0:0\ntype=0\n";

TEST_F(DrivesTool, ListsTheConfiguredDrives)
{
    for (const char* async : {"async=0\n", "async=1\n"}) {
        Configure(std::string(async) + "trace=trace.txt\n" + ThreeDrives);
        auto run = Tool({"drives"});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // The model is the vendor padded to 8 characters followed by the product padded to 16, as
        // in INQUIRY data: YOVA gains four spaces and DVD-RW YD-1608 gains two.
        EXPECT_NE(run.Out.find("0: model=\"YOVA    DVD-RW YD-1608  \" revision=\"1.07\" vendor-info=\"050728\" "
                               "hardware-id=\"A3\" tray=closed medium=present"),
                  std::string::npos)
            << async << run.Out;
        EXPECT_NE(run.Out.find("1: model=\"PIONEER DVD-RW  DVR-110D\" revision=\"1.41\" vendor-info=\"\" "
                               "hardware-id=\"P1\" tray=open medium=absent"),
                  std::string::npos)
            << run.Out;
        EXPECT_EQ(run.Out.find("2: "), std::string::npos);  // the hard disk is not listed
        EXPECT_NE(run.Out.find("provider=WNASPI32.DLL"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir_ / "trace.txt"));
    }
    // Uses the settings left by the loop's last pass, async=1.
    auto json = Tool({"drives", "--json"});
    EXPECT_NE(json.Out.find("\"hardwareId\": \"A3\""), std::string::npos) << json.Out;
}

TEST_F(DrivesTool, ControlCommandsReportSense)
{
    Configure(ThreeDrives);
    const std::string trace = (dir_ / "commands.txt").string();
    // The order of the steps matters: drive 1 starts open, close-tray changes its state, and the
    // later steps see an empty drive with a closed tray.
    auto run = Tool({"drive", "1", "status", "close-tray", "status", "ready", "capability", "--trace", trace});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Every command in the trace, the scan's first: the tray closed, then the drive not ready
    // and the capability refused.
    std::ifstream in(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    // INQUIRY with allocation length 24h, which is the 36 bytes shown after "in".
    EXPECT_TRUE(lines.front().starts_with("12 00 00 00 24 00 00 00 00 00 00 00 in 36 GOOD at 0ms took ")) << lines.front();
    const auto tray = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.starts_with("1B 01 00 00 03 00 00 00 00 00 00 00 none 0 GOOD at ");
    });
    ASSERT_NE(tray, lines.end());
    // The search starts at the close-tray command, so only a refusal sent after it counts. Sense
    // 3A/01 means no medium with the tray closed; an open tray would give 3A/02.
    EXPECT_TRUE(std::find_if(tray, lines.end(), [](const std::string& l) {
                    return l.starts_with("00 00 00 00 00 00 00 00 00 00 00 00 none 0 CHECK 2/3A/01 at ");
                }) != lines.end());
    EXPECT_TRUE(lines.back().starts_with("5A 00 34 59 4F 00 ")) << lines.back();
    EXPECT_NE(lines.back().find(" CHECK 5/24/00 at "), std::string::npos) << lines.back();
    // The exit code is 0 although two steps failed: a refused command is reported in the output
    // and does not stop the steps after it.
    EXPECT_EQ(run.Out,
              "status: tray=open medium=absent\n"
              "close-tray: ok sense=0/00/00\n"
              "status: tray=closed medium=absent\n"
              "ready: failed sense=2/3A/01\n"
              "capability: failed sense=5/24/00\n"
              "   command 5Ah (vendor YO class 34h function 00h) failed: CHECK CONDITION, sense ILLEGAL REQUEST (5), "
              "24/00 INVALID FIELD IN CDB\n");
    // Index 5 is beyond the drives found, which is an error, unlike a refused command.
    EXPECT_NE(Tool({"drive", "5", "ready"}).ExitCode, 0);
}

// Packet commands as given, each printed with the block's status, all 18 sense bytes and, for
// data in, the whole reply buffer; the drive receives the 12 bytes with the transfer asked for.
TEST_F(DrivesTool, RawCommandsReportStatusSenseAndReply)
{
    Configure("trace=trace.txt\n" + std::string(ThreeDrives));
    std::ofstream(dir_ / "block", std::ios::binary) << std::string(16384, '\x5A');
    // Covers data in, data out from a file, the same command in lower case with only 16 bytes, and
    // a one-byte command that is padded with zeros to 12.
    auto run = Tool({"drive", "0",
                     "raw", "5A0038594F10000000040000", "in=20",
                     "raw", "4A01000050000000100000", "in=16",
                     "raw", "FA3412CDAB05013412CDAB40", "out-file=" + (dir_ / "block").string(),
                     "raw", "fa3412cdab05013412cdab40", "out=16",
                     "raw", "00"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The first reply starts with 59 4F 56 41, ASCII YOVA, and ends with 48 57 41 33, HWA3, which
    // carries the configured hardware-id. The refused command has key 5 in sense byte 2 and code
    // 24 in byte 12.
    EXPECT_EQ(run.Out,
              "raw 5A0038594F10000000040000: status=01 sense=000000000000000000000000000000000000 "
              "data=594F564100000000000000000000000048574133\n"
              "raw 4A0100005000000010000000: status=01 sense=000000000000000000000000000000000000 "
              "data=00060450000200000000000000000000\n"
              "raw FA3412CDAB05013412CDAB40: status=01 sense=000000000000000000000000000000000000 data=\n"
              "raw FA3412CDAB05013412CDAB40: status=04 sense=700005000000000A00000000240000000000 data=\n"
              "raw 000000000000000000000000: status=01 sense=000000000000000000000000000000000000 data=\n");
    std::ifstream trace(dir_ / "trace.txt");
    const std::string sent((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    // The flags follow the direction: 48 for data in, 50 for data out, 40 for no data. With
    // out-file the length is the file's size, 16384.
    for (const char* line : {"flags 48 len 20 block", "cdb 5A 00 38 59 4F 10 00 00 00 04 00 00",
                             "flags 50 len 16384 block", "flags 50 len 16 block",
                             "cdb FA 34 12 CD AB 05 01 34 12 CD AB 40", "flags 40 len 0 block"})
        EXPECT_NE(sent.find(line), std::string::npos) << line << "\n" << sent;

    auto trayOpen = Tool({"drive", "1", "raw", "00"});
    EXPECT_EQ(trayOpen.Out, "raw 000000000000000000000000: status=04 sense=700002000000000A000000003A0200000000 data=\n");
}

// The ready loop sends exactly COUNT test unit ready commands, counts the refused ones and
// prints the rate.
TEST_F(DrivesTool, ReadyLoopSendsCountTestUnitReadyCommands)
{
    Configure("trace=trace.txt\n" + std::string(ThreeDrives));
    auto ready = Tool({"drive", "0", "ready-loop", "3"});
    ASSERT_EQ(ready.ExitCode, 0) << ready.Err;
    // rfind with position 0 is a prefix test. The measured rate varies between runs, so only its
    // unit is checked.
    EXPECT_EQ(ready.Out.rfind("ready-loop: 3 commands, 0 failed, ", 0), 0u) << ready.Out;
    EXPECT_NE(ready.Out.find(" commands/s\n"), std::string::npos) << ready.Out;
    std::ifstream trace(dir_ / "trace.txt");
    const std::string sent((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    const std::string tur = "cdb 00 00 00 00 00 00 00 00 00 00 00 00";
    std::size_t count = 0;
    for (auto at = sent.find(tur); at != std::string::npos; at = sent.find(tur, at + 1)) ++count;
    // An exact count also requires that the scan for drives sends no test unit ready of its own.
    EXPECT_EQ(count, 3u) << sent;

    auto trayOpen = Tool({"drive", "1", "ready-loop", "2"});
    EXPECT_EQ(trayOpen.Out.rfind("ready-loop: 2 commands, 2 failed, ", 0), 0u) << trayOpen.Out;
}

TEST_F(DrivesTool, RawCommandsRefuseWhatTheyCannotSend)
{
    Configure(ThreeDrives);
    // In turn: no command, an odd digit count, non-hex digits, 13 bytes where 12 is the limit,
    // lengths of zero, 65536 and with a trailing letter, an unreadable file, then loop counts that
    // are absent, zero, malformed or too large.
    const std::vector<std::vector<std::string>> refused = {
        {"raw"},
        {"raw", "5A0"},
        {"raw", "5A00XY"},
        {"raw", "00112233445566778899AABBCC"},
        {"raw", "12", "in=0"},
        {"raw", "12", "in=65536"},
        {"raw", "12", "in=36x"},
        {"raw", "FA", "out-file=" + (dir_ / "missing").string()},
        {"ready-loop"},
        {"ready-loop", "0"},
        {"ready-loop", "12x"},
        {"ready-loop", "1234567890"},
    };
    // Copied by value because the drive prefix is inserted into each list.
    for (auto args : refused) {
        args.insert(args.begin(), {"drive", "0"});
        auto run = Tool(args);
        EXPECT_EQ(run.ExitCode, 2) << args.back();
        // Empty standard output shows that the arguments are rejected before a result is printed.
        EXPECT_EQ(run.Out, "") << args.back();
        EXPECT_NE(run.Err.find("yfs-tool drive: "), std::string::npos) << args.back() << run.Err;
    }
}

TEST_F(DrivesTool, BadConfigurationIsReported)
{
    Configure("[drive]\naddress=nine\n");
    auto run = Tool({"drives"});
    // A bad address is reported on standard error with its line number, yet the run still counts
    // as a success that found no drive.
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Err.find("line 2: cannot use address=nine"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("no drive found"), std::string::npos);
}

TEST(DrivesToolWithoutProvider, ReportsNoDriveCleanly)
{
    // With a real drive present the tool could list it, and the fixed output below would not
    // match.
    if (fs::exists("/dev/sr0")) GTEST_SKIP() << "this machine has a CD-ROM drive";
    auto run = RunProcess({YFS_TOOL_PATH, "drives"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "No CD-ROM Drive detected\nno drive found\n");
    auto json = RunProcess({YFS_TOOL_PATH, "drives", "--json"});
    EXPECT_EQ(json.Out, "[]\n");
    // In JSON mode the notice moves to standard error, so standard output stays a valid empty
    // array.
    EXPECT_EQ(json.Err, "No CD-ROM Drive detected\n");
}

}  // namespace
}  // namespace yfs
