// yfs-tool drives with the simulated provider plug-in beside it, and without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

class DrivesTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(YFS_TOOL_PATH, dir_ / "yfs-tool");
        fs::copy_file(SIM_PROVIDER_PATH, dir_ / "WNASPI32.DLL");
    }
    void Configure(const std::string& text) { std::ofstream(dir_ / "wnaspi32-sim.ini") << text; }
    test::SProcessResult Tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), (dir_ / "yfs-tool").string());
        return RunProcess(args);
    }
    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
};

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
    auto json = Tool({"drives", "--json"});
    EXPECT_NE(json.Out.find("\"hardwareId\": \"A3\""), std::string::npos) << json.Out;
}

TEST_F(DrivesTool, ControlCommandsReportSense)
{
    Configure(ThreeDrives);
    auto run = Tool({"drive", "1", "status", "close-tray", "status", "ready", "capability"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "status: tray=open medium=absent\n"
              "close-tray: ok sense=0/00/00\n"
              "status: tray=closed medium=absent\n"
              "ready: failed sense=2/3A/01\n"
              "capability: failed sense=5/24/00\n");
    EXPECT_NE(Tool({"drive", "5", "ready"}).ExitCode, 0);
}

TEST_F(DrivesTool, BadConfigurationIsReported)
{
    Configure("[drive]\naddress=nine\n");
    auto run = Tool({"drives"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Err.find("line 2: cannot use address=nine"), std::string::npos) << run.Err;
    EXPECT_NE(run.Out.find("no drive found"), std::string::npos);
}

TEST(DrivesToolWithoutProvider, ReportsNoDriveCleanly)
{
    if (fs::exists("/dev/sr0")) GTEST_SKIP() << "this machine has a CD-ROM drive";
    auto run = RunProcess({YFS_TOOL_PATH, "drives"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "No CD-ROM Drive detected\nno drive found\n");
    auto json = RunProcess({YFS_TOOL_PATH, "drives", "--json"});
    EXPECT_EQ(json.Out, "[]\n");
    EXPECT_EQ(json.Err, "No CD-ROM Drive detected\n");
}

}  // namespace
}  // namespace yfs
