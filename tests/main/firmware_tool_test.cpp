// SPDX-License-Identifier: MIT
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

// Runs the command-line tool as a separate process and judges it by exit code, output streams and
// the files it leaves. Two tests make a round trip: build a container or CVT file from generated
// input, then look for expected lines in what info prints. The others feed the tool bad options,
// hand-written headers and unparseable files, and look for the reason on standard error. The
// fixture gives each test its own temporary directory, so files pass between the steps of one test
// but not between tests.
class FirmwareTool : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    test::SProcessResult Tool(std::vector<std::string> args) const
    {
        // The program path has to come first, as argv[0]; args is taken by value, so the insert
        // leaves the caller's list alone.
        args.insert(args.begin(), YFS_TOOL_PATH);
        return RunProcess(args);
    }
    test::TTempDirectory temp_;
    // Initialized from temp_, so it must stay declared after it: members are constructed in
    // declaration order.
    const fs::path dir_ = temp_.Root();
};

TEST_F(FirmwareTool, ScrambledContainerReadsBackItsIdentity)
{
    // The model is the INQUIRY vendor and product fields run together, 8 + 16 characters padded
    // with spaces. The padding has to survive to the info output, where the quoted text is
    // compared with its trailing blanks.
    ASSERT_EQ(Tool({"make-image", "-o", Path("raw"), "--size", "0x40000", "--model", "YOVA    DVD-RW YD-1608  ",
                    "--revision", "1.07", "--vendor-info", "050728", "--hw-block", "A3"})
                  .ExitCode,
              0);
    auto build = Tool({"build", "-o", Path("fw.yfs"), "--image", Path("raw"), "--scramble", "--atapi-type", "4",
                       "--reserve", "0x1FD00,0x300", "--kernel-block", "0x30000,0x10000"});
    ASSERT_EQ(build.ExitCode, 0) << build.Err;
    auto info = Tool({"info", Path("fw.yfs")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    // The closing newline in each text pins the end of the value, so 262144 (0x40000) can't match
    // a longer number. The template and hardware block offsets were not given to build, and the
    // model must read back in plain text although the container was scrambled.
    for (const char* line : {"AtapiFlashType: 4 (MTK3 Type)\n", "CheckSumMatches: true\n", "GetYFSLength: 262144\n",
                             "Model: \"YOVA    DVD-RW YD-1608  \"\n", "Revision: \"1.07\"\n",
                             "VendorInfo: \"050728\"\n", "HardwareId: \"A3\"\n", "ReserveBlocks: 0x1FD00+0x300\n",
                             "InquiryTemplates: 0x1000\n", "HardwareIdBlocks: 0x3000\n"})
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << info.Out;
}

TEST_F(FirmwareTool, CvtFileInfo)
{
    // The temporary stream is closed at the end of this statement, so the data is on disk before
    // the tool starts. 16384 bytes make exactly one CVT block, hence the BlockCount of 1 below.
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

// A bad option is named, nothing is written, and the exit code says so.
TEST_F(FirmwareTool, BuildRefusesEveryBadOption)
{
    std::ofstream(Path("raw"), std::ios::binary) << std::string(0x1000, '\x21');
    // Opening the stream is enough to create a file of zero length, used below for the image
    // without banks.
    std::ofstream(Path("empty"), std::ios::binary);
    struct Case {
        std::vector<std::string> Options;
        // Text that standard error must contain; it also labels the case when a check fails.
        const char* Named;
    };
    // Several values sit one step past a limit: kernel type 256, key byte 256, and address
    // 0x100000000, which no longer fits 32 bits. In the first case 0x800 + 0x1000 = 0x1800 exceeds
    // the 0x1000 stride.
    const Case cases[] = {
        {{"--stride", "0x1000", "--reserve", "0x800,0x1000"}, "--reserve 0x800,0x1000 reaches past the end"},
        {{"--reserve", "1"}, "--reserve \"1\" must be ADDRESS,LENGTH"},
        {{"--reserve", "1,2,3"}, "--reserve"},
        {{"--reserve", "0x100000000,1"}, "--reserve"},
        {{"--checksum", "0x10005"}, "--checksum 0x10005 is larger than 0xFFFF"},
        {{"--checksum", "x12"}, "--checksum \"x12\" is not a number"},
        {{"--stride", "0"}, "--stride 0"},
        {{"--stride", "0x4000001"}, "--stride"},
        {{"--ide-type", "5"}, "--ide-type"},
        {{"--atapi-type", "8"}, "--atapi-type"},
        {{"--kernel-type", "256"}, "--kernel-type"},
        {{"--key", "1,2,3"}, "--key"},
        {{"--key", "1,2,3,256"}, "--key"},
        {{"--kernel-block", "5"}, "--kernel-block"},
        {{"--format", "1", "--stride", "0x1000"}, "--stride applies to the YFS3 layout"},
        {{"--format", "2", "--reserve", "0,1"}, "--reserve applies to the YFS3 layout"},
        {{"--format", "1", "--atapi-type", "4"}, "--atapi-type applies to the YFS3 layout"},
        {{"--format", "4"}, "--format"},
    };
    // The cases share one output name, so this loop must run before the accepted build below,
    // which creates out.yfs.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"build", "-o", Path("out.yfs"), "--image", Path("raw")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const auto build = Tool(args);
        EXPECT_NE(build.ExitCode, 0) << c.Named;
        EXPECT_NE(build.Err.find(c.Named), std::string::npos) << c.Named << ": " << build.Err;
        EXPECT_FALSE(fs::exists(Path("out.yfs"))) << c.Named;
    }
    const auto empty = Tool({"build", "-o", Path("out.yfs"), "--image", Path("empty")});
    EXPECT_NE(empty.ExitCode, 0);
    EXPECT_NE(empty.Err.find("no banks"), std::string::npos) << empty.Err;
    EXPECT_FALSE(fs::exists(Path("out.yfs")));

    // The limits themselves are accepted and stored as given.
    const auto good = Tool({"build", "-o", Path("out.yfs"), "--image", Path("raw"), "--stride", "0x1000", "--reserve",
                            "0x800,0x800", "--checksum", "0xFFFF", "--ide-type", "4", "--atapi-type", "7",
                            "--kernel-type", "255", "--key", "0,255,1,2", "--kernel-block", "4294967295,0"});
    // Here 0x800 + 0x800 = 0x1000 ends exactly at the stride, which is allowed. One bank of that
    // stride gives the length 4096.
    ASSERT_EQ(good.ExitCode, 0) << good.Err;
    const auto info = Tool({"info", Path("out.yfs")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    for (const char* line : {"IdeFlashType: 4 (MTK2 Type)\n", "AtapiFlashType: 7 (MTK6 Type)\n",
                             "AtapiFlashKernelType: 255\n", "HeaderCheckSum: 0xFFFF\n", "GetYFSLength: 4096\n",
                             "ReserveBlocks: 0x800+0x800\n", "KernelBlockAddress: 0xFFFFFFFF\n"})
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << info.Out;
}

// Containers written out byte by byte: one without banks, which the updater refuses, and one
// whose reserved block reaches past its image, which it accepts and clears up to the end.
TEST_F(FirmwareTool, InfoSaysWhatTheUpdaterDoesWithTheContainer)
{
    // Builds the 0x38 fixed bytes, with counts and sizes as little-endian 32-bit words. The words
    // use brace lists because a string literal would be cut at its first zero byte. The bank sizes
    // and reserved blocks follow, appended by the caller.
    auto header = [](std::uint8_t bankCount, std::uint8_t reservedCount) {
        std::string h = "YOVA FILE SYSTEM";
        h += std::string(8, '\0');
        h += '3';                                        // 0x18 format
        h += std::string(0x24 - 0x19, '\0');             // scramble mode to reserved byte
        h += std::string{static_cast<char>(bankCount), 0, 0, 0};      // 0x24 BankCount
        h += std::string{0x10, 0, 0, 0};                                 // 0x28 MaxBankSize 0x10
        h += std::string{static_cast<char>(reservedCount), 0, 0, 0};  // 0x2C ReservedBlockCount
        h += std::string(8, '\0');                       // kernel block
        return h;
    };
    // Zero banks times the 0x10 stride gives length 0, the product the error message reports.
    std::ofstream(Path("nobanks.yfs"), std::ios::binary) << header(0, 0);
    const auto none = Tool({"info", Path("nobanks.yfs")});
    EXPECT_NE(none.ExitCode, 0);
    EXPECT_NE(none.Err.find("refuses the file with \"GetYFSLength\""), std::string::npos) << none.Err;
    EXPECT_NE(none.Err.find("bank count times stride is 0"), std::string::npos) << none.Err;

    // The order is fixed: header, one size word per bank, one address and length pair per reserved
    // block, then the bank data. The block ends at 0x8 + 0x10 = 0x18, 8 bytes beyond the image of
    // 1 x 0x10 bytes, so info must list it twice, as reserved and as past the end.
    std::string past = header(1, 1);
    past += std::string{0x04, 0, 0, 0};                // bank 0 is 4 bytes
    past += std::string{0x08, 0, 0, 0, 0x10, 0, 0, 0};  // block 0x8, 0x10 bytes: past the 0x10-byte image
    past += "\x01\x02\x03\x04";
    std::ofstream(Path("past.yfs"), std::ios::binary) << past;
    const auto info = Tool({"info", Path("past.yfs")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    for (const char* line : {"ReserveBlocks: 0x8+0x10\n", "ReserveBlocksPastImageEnd: 0x8+0x10\n"})
        EXPECT_NE(info.Out.find(line), std::string::npos) << line << info.Out;
}

TEST_F(FirmwareTool, UnparseableFilesSayWhy)
{
    std::ofstream(Path("junk"), std::ios::binary) << "not a firmware file at all";
    auto junk = Tool({"info", Path("junk")});
    EXPECT_NE(junk.ExitCode, 0);
    EXPECT_NE(junk.Err.find("magic"), std::string::npos) << junk.Err;

    // 25 bytes that begin like a CVT file, so the complaint must be about the length and not the
    // magic.
    std::ofstream(Path("short.cvt"), std::ios::binary) << "Philips but far too short";
    auto cvt = Tool({"info", Path("short.cvt")});
    EXPECT_NE(cvt.ExitCode, 0);
    EXPECT_NE(cvt.Err.find("below the 40 bytes"), std::string::npos) << cvt.Err;

    auto missing = Tool({"info", Path("missing")});
    EXPECT_NE(missing.ExitCode, 0);
}

}  // namespace
}  // namespace yfs
