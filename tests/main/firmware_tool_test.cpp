// The maker's firmware commands end to end: make an image, build a container and a CVT file,
// and read them back with info.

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

class FirmwareTool : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    test::SProcessResult Tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), YFS_TOOL_PATH);
        return RunProcess(args);
    }
    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
};

TEST_F(FirmwareTool, ScrambledContainerReadsBackItsIdentity)
{
    ASSERT_EQ(Tool({"make-image", "-o", Path("raw"), "--size", "0x40000", "--model", "YOVA    DVD-RW YD-1608  ",
                    "--revision", "1.07", "--vendor-info", "050728", "--hw-block", "A3"})
                  .ExitCode,
              0);
    auto build = Tool({"build", "-o", Path("fw.yfs"), "--image", Path("raw"), "--scramble", "--atapi-type", "4",
                       "--reserve", "0x1FD00,0x300", "--kernel-block", "0x30000,0x10000"});
    ASSERT_EQ(build.ExitCode, 0) << build.Err;
    auto info = Tool({"info", Path("fw.yfs")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    for (const char* line : {"AtapiFlashType: 4 (MTK3 Type)\n", "CheckSumMatches: true\n", "GetYFSLength: 262144\n",
                             "Model: \"YOVA    DVD-RW YD-1608  \"\n", "Revision: \"1.07\"\n",
                             "VendorInfo: \"050728\"\n", "HardwareId: \"A3\"\n", "ReserveBlocks: 0x1FD00+0x300\n",
                             "InquiryTemplates: 0x1000\n", "HardwareIdBlocks: 0x3000\n"})
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << info.Out;
}

TEST_F(FirmwareTool, CvtFileInfo)
{
    std::ofstream(Path("data"), std::ios::binary) << std::string(16384, '\x01');
    ASSERT_EQ(Tool({"build-cvt", "-o", Path("fw.cvt"), "--ident", "Philips CDD5301", "--data", Path("data"),
                    "--first-word", "0x1234", "--second-word", "0x5678"})
                  .ExitCode,
              0);
    auto info = Tool({"info", Path("fw.cvt"), "--json"});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    for (const char* text : {"\"IdentText\": \"Philips CDD5301\"", "\"FirstTrailerWord\": \"0x1234\"",
                             "\"SecondTrailerWord\": \"0x5678\"", "\"DataLength\": 16384", "\"BlockCount\": 1"})
        EXPECT_NE(info.Out.find(text), std::string::npos) << text << info.Out;
}

TEST_F(FirmwareTool, UnparseableFilesSayWhy)
{
    std::ofstream(Path("junk"), std::ios::binary) << "not a firmware file at all";
    auto junk = Tool({"info", Path("junk")});
    EXPECT_NE(junk.ExitCode, 0);
    EXPECT_NE(junk.Err.find("magic"), std::string::npos) << junk.Err;

    std::ofstream(Path("short.cvt"), std::ios::binary) << "Philips but far too short";
    auto cvt = Tool({"info", Path("short.cvt")});
    EXPECT_NE(cvt.ExitCode, 0);
    EXPECT_NE(cvt.Err.find("below the 40 bytes"), std::string::npos) << cvt.Err;

    auto missing = Tool({"info", Path("missing")});
    EXPECT_NE(missing.ExitCode, 0);
}

}  // namespace
}  // namespace yfs
