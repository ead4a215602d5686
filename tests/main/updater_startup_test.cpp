// SPDX-License-Identifier: MIT
// The packaged updater end to end: firmware packed into a copy of yfs-updater with the maker's
// tool, simulated drives beside it through the provider plug-in, and the start-up it reports.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/firmware_fixtures.h"
#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::IdentityContainer;
using test::RunProcess;

// Three simulated drives. Their order here is the order of drive[0], drive[1] and drive[2] in the
// reports the tests compare. The first two carry the hardware ids A3 and B4 that the test
// containers are built for. The third gives no vendor-info and no hardware-id, so its report line
// ends in a blank after the revision.
const char* ThreeDrives =
    "[drive]\naddress=0:0:0\nvendor=YOVA\nproduct=DVD-RW YD-1608\nrevision=1.07\nvendor-info=050728\n"
    "hardware-id=A3\ndisc=1\n"
    "[drive]\naddress=0:1:0\nvendor=YOVA\nproduct=DVD-RW YD-1700\nrevision=1.02\nvendor-info=050301\n"
    "hardware-id=B4\ndisc=1\n"
    "[drive]\naddress=1:0:0\nvendor=PIONEER\nproduct=DVD-RW  DVR-110D\nrevision=1.41\ndisc=1\n";

// Each test works in its own temporary directory: "runtime" holds the instance lock, "app" the
// packed updater with its provider and drive list, and the packing inputs lie beside them.
class PackagedUpdater : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "runtime");
        // create_directories leaves the mode to the umask. Setting it outright takes group and
        // others off, as a private runtime directory requires.
        fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    }

    std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path goes to another process.
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                            static_cast<std::streamsize>(bytes.size()));
        return (dir_ / name).string();
    }
    std::string Text(const std::string& name, const std::string& text)
    {
        // Goes through the binary writer, so the CR LF line ends reach the tool unchanged.
        return File(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    // Packs the given files into a copy of the updater, puts the drives beside it, and returns
    // what the copy reports at start-up.
    std::string Start(const std::map<std::string, std::vector<std::uint8_t>>& buffers, const std::string& params,
                      const std::string& drives = ThreeDrives)
    {
        // A test may call this repeatedly: the directory is reused, and the updater, provider and
        // drive list of the previous call are replaced.
        const fs::path app = dir_ / "app";
        fs::create_directories(app);
        std::vector<std::string> pack{YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o", (app / "yfs-updater").string()};
        // A key serves both as option and as file name: "yfs1" gives --yfs1 and yfs1.bin. The map
        // hands them over in key order, whatever order a case lists them in.
        for (const auto& [option, bytes] : buffers) {
            pack.push_back("--" + option);
            pack.push_back(File(option + ".bin", bytes));
        }
        // Empty text leaves the option out altogether, so the copy keeps its built-in parameters
        // instead of receiving an empty file.
        if (!params.empty()) {
            pack.push_back("--params");
            pack.push_back(Text("params.ini", params));
        }
        const auto packed = RunProcess(pack);
        // EXPECT, since the ASSERT macros return without a value and cannot stand in a function
        // returning a string. After a failed pack the run below still goes ahead.
        EXPECT_EQ(packed.ExitCode, 0) << packed.Err;
        // Without overwrite_existing the second call in one test would throw, as the provider is
        // already there.
        fs::copy_file(SIM_PROVIDER_PATH, app / "WNASPI32.DLL", fs::copy_options::overwrite_existing);
        std::ofstream(app / "wnaspi32-sim.ini") << drives;
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        const auto run = RunProcess({(app / "yfs-updater").string(), "--startup"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return run.Out;
    }
    test::TTempDirectory temp_;
    // Must stay declared after temp_: members are initialised in declaration order, and this one
    // reads temp_.
    const fs::path dir_ = temp_.Root();
};

const std::string Updater = "[Main]\r\nUpdater=1\r\n";

// Each expected line is searched for on its own, so neither the order of the lines nor extra
// output is checked.
TEST_F(PackagedUpdater, UpdaterModeCandidates)
{
    struct Case {
        const char* What;
        std::map<std::string, std::vector<std::uint8_t>> Buffers;
        std::string Params;
        std::vector<std::string> Lines;
    };
    const auto a3 = IdentityContainer({.HardwareId = "A3"});
    // The model is the INQUIRY vendor padded to 8 characters and the product padded to 16; the
    // blanks are part of what is compared with the report.
    const auto b4 = IdentityContainer({.Model = "YOVA    DVD-RW YD-1700  ", .Revision = "1.70", .HardwareId = "B4"});
    // "matched:" lists drive indexes, not a count: "matched: 1" is the YD-1700. In the second case
    // the container for B4 lies in the first buffer, yet the A3 firmware is expected, so drive
    // order decides and not buffer order. In the third all containers share B4 and only the model
    // tells them apart. "checksum (hidden): " has no line end, so it accepts whatever value
    // follows.
    const Case cases[] = {
        {"one candidate", {{"yfs1", a3}}, Updater,
         {"drive[0]: YOVA    DVD-RW YD-1608   1.07 \n", "matched: 0\n",
          "firmware (hidden): YOVA    DVD-RW YD-1608   1.08 051201\n", "checksum (hidden): ", "start: enabled\n"}},
        {"two candidates: the first drive chooses", {{"yfs1", b4}, {"yfs2", a3}}, Updater,
         {"drive[0]: YOVA    DVD-RW YD-1608   1.07 \n", "drive[1]: YOVA    DVD-RW YD-1700   1.02 \n",
          "firmware (hidden): YOVA    DVD-RW YD-1608   1.08 051201\n", "start: enabled\n"}},
        {"three candidates by model",
         {{"yfs1", IdentityContainer({.Model = "YOVA    DVD-RW YD-1500  ", .HardwareId = "B4"})},
          {"yfs2", b4},
          {"yfs3", IdentityContainer({.Model = "YOVA    DVD-RW YD-1900  ", .HardwareId = "B4"})}},
         Updater + "[Other settings]\r\nModelName=1\r\n",
         {"matched: 1\n", "firmware (hidden): YOVA    DVD-RW YD-1700   1.70 051201\n", "start: enabled\n"}},
        {"more than one", {{"yfs1", a3}, {"yfs3", a3}}, Updater,
         {"box: Error: The number of conforming YFS are more than one.\\x0A\n", "start: disabled\n"}},
        {"no conforming", {{"yfs1", IdentityContainer({.HardwareId = "C5"})}, {"yfs2", IdentityContainer({.HardwareId = "D6"})}},
         Updater + "[Other settings]\r\nHardwareID=0\r\n", {"box: Error: No conforming YFS\n", "start: disabled\n"}},
        {"CVT first", {{"cvt", test::CvtFile()}, {"yfs1", a3}}, Updater,
         {"drive[2]: PIONEER DVD-RW  DVR-110D 1.41 \n", "matched: 0 1 2\n", "firmware (hidden): YOVA    XRW-7720K\n",
          "start: enabled\n"}},
        {"empty buffers", {}, Updater, {"box: Error: No YFS inside !\n", "start: disabled\n"}},
    };
    for (const auto& c : cases) {
        const std::string out = Start(c.Buffers, c.Params);
        for (const auto& line : c.Lines) EXPECT_NE(out.find(line), std::string::npos) << c.What << ": " << line << out;
    }
}

TEST_F(PackagedUpdater, FileModeListsEveryDrive)
{
    // No buffers and no parameters: the built-in settings select file mode. Here the vendor
    // information follows the revision, which the updater mode lines above leave blank.
    const std::string out = Start({}, "");
    for (const char* line : {"mode: file\n", "drive[0]: YOVA    DVD-RW YD-1608   1.07 050728\n",
                             "drive[1]: YOVA    DVD-RW YD-1700   1.02 050301\n",
                             "drive[2]: PIONEER DVD-RW  DVR-110D 1.41 \n", "selected: 0\n", "start: disabled\n",
                             "status: YOVA    DVD-RW YD-1608  \n", "log: Important Notice:\n",
                             "firmware (hidden): \n", "checksum: \n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // The same empty buffers raise an error box in updater mode; in file mode they are no error.
    EXPECT_EQ(out.find("box:"), std::string::npos) << out;
}

TEST_F(PackagedUpdater, StartupViewDoesNotRunBesideARunningInstanceNorOnARefusedLock)
{
    // A running window holds the lock of its title in the private runtime directory.
    const fs::path lockFile = dir_ / "runtime" / "yfs-updater.lock";
    // flock belongs to the open file description, so the updater's own open of this file conflicts
    // with it. O_CLOEXEC keeps the descriptor out of the child, which would otherwise share the
    // lock.
    const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // LOCK_NB makes an unexpected holder fail the test at once instead of hanging it.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const fs::path app = dir_ / "app";
    fs::create_directories(app);
    fs::copy_file(YFS_UPDATER_PATH, app / "yfs-updater");
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    // Runs while the lock is held. The close after it releases the lock, so the second run below
    // cannot be refused for that reason.
    const auto run = RunProcess({(app / "yfs-updater").string(), "--startup"});
    ::close(held);
    EXPECT_EQ(run.ExitCode, 1);
    for (const char* line : {"caption:", "mode:", "start:", "another instance"})
        EXPECT_EQ(run.Out.find(line), std::string::npos) << "no view made up for a window that never opened: " << run.Out;
    EXPECT_NE(run.Err.find("another instance of \"yfs-updater\" runs; the start-up view does not run beside it"),
              std::string::npos)
        << run.Err;

    // A link planted for the lock file: the lock is refused with the reason, and no other
    // instance is claimed.
    fs::remove(lockFile);
    // The target does not exist. An open with O_CREAT that followed the link would create it,
    // which the last check of this test rules out.
    fs::create_symlink(dir_ / "elsewhere", lockFile);
    const auto refused = RunProcess({(app / "yfs-updater").string(), "--startup"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Err.find("symbolic link"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Err.find("another instance"), std::string::npos) << refused.Err;
    EXPECT_EQ(refused.Out.find("caption:"), std::string::npos) << refused.Out;
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
}

// Without a display the window cannot open: the updater says so and points to the console
// instead of aborting inside the toolkit (exit 2); --help prints the usage on standard output.
TEST(UpdaterWithoutDisplay, SaysSoAndPointsToTheConsole)
{
    // env drops these variables even if the machine running the tests has them set, so the result
    // does not depend on its desktop.
    const std::vector<std::string> noDisplay{"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                             "QT_QPA_PLATFORM"};
    struct SCase {
        const char* What;
        std::vector<std::string> Before;  // further environment
        std::vector<std::string> Arguments;
        std::string Why;
    };
    // "-h" gets the same answer as no option: it is not a short form of --help. The last two cases
    // name a platform, once by environment and once by argument, and the reason then names that
    // platform instead of the missing variables.
    const SCase cases[] = {
        {"no option", {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"-h", {}, {"-h"}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"X11 asked for", {"QT_QPA_PLATFORM=xcb"}, {}, "the platform \"xcb\" cannot draw here"},
        {"Wayland asked for on the command line", {}, {"-platform", "wayland"},
         "the platform \"wayland\" cannot draw here"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The order matters to env: first its -u options, then NAME=value settings, then the
        // program; everything after the program is the program's own arguments.
        std::vector<std::string> argv = noDisplay;
        argv.insert(argv.end(), c.Before.begin(), c.Before.end());
        argv.push_back(YFS_UPDATER_PATH);
        argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
        const auto run = RunProcess(argv);
        EXPECT_EQ(run.ExitCode, 2) << run.Err;
        EXPECT_EQ(run.Out, "");
        // Compared whole, so additional toolkit output on standard error fails the test too.
        EXPECT_EQ(run.Err, "yfs-updater: there is no display to open the window on (" + c.Why +
                               "): run the update without a window with `yfs-updater --console` (`yfs-updater "
                               "--console --help` lists its switches)\n");
    }

    std::vector<std::string> help = noDisplay;
    help.insert(help.end(), {YFS_UPDATER_PATH, "--help"});
    const auto usage = RunProcess(help);
    EXPECT_EQ(usage.ExitCode, 0) << usage.Err;
    EXPECT_EQ(usage.Err, "");
    EXPECT_TRUE(usage.Out.starts_with("usage: yfs-updater [--version | --settings | --startup | --console [switches] "
                                      "[FILE] | --help]\n  (no option)  open the updater window\n"))
        << usage.Out;
    // The line ends on both sides pin this to a line of its own in the option list; the synopsis
    // also mentions --console.
    EXPECT_NE(usage.Out.find("\n  --console [switches] [FILE]\n"), std::string::npos) << usage.Out;

    std::vector<std::string> unknown = noDisplay;
    // Begins with a valid option, so matching by prefix would wrongly accept it. The usage then
    // goes to standard error with exit status 2, unlike the --help above.
    unknown.insert(unknown.end(), {YFS_UPDATER_PATH, "--helpme"});
    const auto refused = RunProcess(unknown);
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(refused.Err.starts_with("yfs-updater: unknown option --helpme\nusage: yfs-updater ")) << refused.Err;
}

}  // namespace
}  // namespace yfs
