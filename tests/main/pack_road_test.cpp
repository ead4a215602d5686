// SPDX-License-Identifier: MIT
// The packaging road with the real executables: pack a copy of the built updater, run it, and
// read back what it starts with.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/default_parameters.h"
#include "support/firmware_fixtures.h"
#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

class PackRoad : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
};

TEST_F(PackRoad, PackedParametersAreWhatTheCopyStartsWith)
{
    const auto ini = Write("p.ini", "[Main]\r\nUpdater=1\r\n");
    const auto packed = Path("packed-updater");
    auto pack = RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o", packed, "--params", ini});
    ASSERT_EQ(pack.ExitCode, 0) << pack.Err;

    auto copy = RunProcess({packed, "--settings"});
    ASSERT_EQ(copy.ExitCode, 0) << copy.Err;
    EXPECT_NE(copy.Out.find("Main.Updater=1\n"), std::string::npos);
    EXPECT_NE(copy.Out.find("OtherSettings.CheckSum=1\n"), std::string::npos);  // code default
    EXPECT_NE(copy.Out.find("ArgumentDefault.Disable98AutoInsertNotification=0\n"), std::string::npos);
    EXPECT_EQ(copy.Out.find("AvailableModelNames["), std::string::npos);
    // The tool reads the same settings from the file.
    auto fromFile = RunProcess({YFS_TOOL_PATH, "settings", packed});
    EXPECT_EQ(fromFile.Out, copy.Out);

    auto original = RunProcess({YFS_UPDATER_PATH, "--settings"});
    ASSERT_EQ(original.ExitCode, 0);
    EXPECT_NE(original.Out.find("Main.Updater=0\n"), std::string::npos);
    EXPECT_NE(original.Out.find("OtherSettings.CheckSum=0\n"), std::string::npos);  // built-in value
    EXPECT_NE(original.Out.find("Title[1]=" + std::string(DefaultParameterLines[58]) + "\n"), std::string::npos);
    EXPECT_EQ(RunProcess({YFS_TOOL_PATH, "settings", YFS_UPDATER_PATH}).Out, original.Out);

    // Same permissions as the input; packing again gives the same file.
    struct stat in {}, out {};
    ASSERT_EQ(::stat(YFS_UPDATER_PATH, &in), 0);
    ASSERT_EQ(::stat(packed.c_str(), &out), 0);
    EXPECT_EQ(in.st_mode & 07777, out.st_mode & 07777);
    const auto again = Path("packed-again");
    ASSERT_EQ(RunProcess({YFS_TOOL_PATH, "pack", packed, "-o", again, "--params", ini}).ExitCode, 0);
    EXPECT_TRUE(Slurp(again) == Slurp(packed));
}

TEST_F(PackRoad, AnyParameterBytesStartWithoutACrash)
{
    std::string binary(1 << 20, '\0');  // a full buffer: no zero byte, no CR LF
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(1 + (i * 7) % 255);
    const auto packed = Path("binary-updater");
    ASSERT_EQ(RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o", packed, "--params", Write("b", binary)})
                  .ExitCode,
              0);
    auto run = RunProcess({packed, "--settings"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Main.ProgramName=Yova Flash YFS3 Utility\n"), std::string::npos);
}

TEST_F(PackRoad, BadInputFailsCleanlyAndLeavesNoOutput)
{
    const auto out = Path("out");
    const auto bigIni = Write("big.ini", std::string(0x100001, 'x'));
    const auto notCvt = Write("plain.cvt", "philips in lower case");
    const auto noBuffers = Write("no-buffers", "just a file");
    struct Case {
        std::vector<std::string> Args;
        std::string Message;
    };
    const Case cases[] = {
        {{"pack", YFS_UPDATER_PATH, "-o", out, "--params", Path("missing.ini")}, "missing.ini"},
        {{"pack", Path("missing-exe"), "-o", out}, "missing-exe"},
        {{"pack", YFS_UPDATER_PATH, "-o", out, "--params", bigIni}, "more than the buffer's capacity"},
        {{"pack", YFS_UPDATER_PATH, "-o", out, "--cvt", notCvt}, "not a CVT image"},
        {{"pack", noBuffers, "-o", out}, "no buffer header for \"CVT FILE BUFFER\""},
        {{"pack", YFS_UPDATER_PATH, "-o", YFS_UPDATER_PATH}, "must not be the input"},
        {{"pack", YFS_UPDATER_PATH, "-o", Path("no/such/dir/out")}, "temporary file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{YFS_TOOL_PATH};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        auto run = RunProcess(argv);
        EXPECT_NE(run.ExitCode, 0) << c.Message;
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(out)) << c.Message;
    }
    // Nothing but the inputs is left in the directory: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 3);
}

// A firmware file that `info` rejects is not packed, with the same reason: inside the updater's
// buffer, whose rest is zeros, a container cut short still parses, and its users would see only
// "Check sum error!".
TEST_F(PackRoad, AFirmwareFileInfoRejectsIsNotPackedAndTheReasonIsInfos)
{
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.AtapiFlashType = 4;
    recipe.Banks = SplitIntoBanks(test::FlashingImage("1.08", 1, 0x100000), 0x10000);
    const std::vector<std::uint8_t> container = BuildContainer(recipe).Bytes;
    ASSERT_GT(container.size(), 500000u);
    auto write = [this](const std::string& name, const std::vector<std::uint8_t>& bytes, std::size_t length) {
        return Write(name, std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)));
    };
    const std::vector<std::uint8_t> cvt = test::CvtFile(4);
    struct Case {
        const char* Option;
        std::string File;
        std::string Reason;  // a part of what info says
    };
    const Case cases[] = {
        {"--yfs1", write("cut.yfs", container, 500000), "reaches past the end of the buffer (0x7A120 bytes)"},
        {"--yfs3", write("header.yfs", container, 0x30), "the YFS3 header ends before 0x38"},
        {"--cvt", write("cut.cvt", cvt, 30), "below the 40 bytes"},
    };
    const auto out = Path("out");
    for (const Case& c : cases) {
        const auto info = RunProcess({YFS_TOOL_PATH, "info", c.File});
        ASSERT_NE(info.ExitCode, 0) << c.File;
        ASSERT_NE(info.Err.find(c.Reason), std::string::npos) << info.Err;
        const std::string infoPrefix = "yfs-tool info: ";
        ASSERT_EQ(info.Err.rfind(infoPrefix, 0), 0u) << info.Err;

        const auto pack = RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o", out, c.Option, c.File});
        EXPECT_EQ(pack.ExitCode, 1) << c.File;
        EXPECT_EQ(pack.Err, "yfs-tool pack: " + info.Err.substr(infoPrefix.size())) << c.File;
        EXPECT_FALSE(fs::exists(out)) << c.File;
    }
    // The whole container is packed.
    const auto pack =
        RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o", out, "--yfs1", write("whole.yfs", container, container.size())});
    EXPECT_EQ(pack.ExitCode, 0) << pack.Err;
}

// Nothing asked of the tool: its usage, and the exit status of a usage error.
TEST_F(PackRoad, TheBareToolPrintsItsUsage)
{
    const auto bare = RunProcess({YFS_TOOL_PATH});
    EXPECT_EQ(bare.ExitCode, 2);
    EXPECT_EQ(bare.Out, "");
    for (const char* part : {"Usage: yfs-tool", "pack", "info", "drives"})
        EXPECT_NE(bare.Err.find(part), std::string::npos) << part << "\n" << bare.Err;
}

TEST_F(PackRoad, DefaultsCommandWritesTheBuiltInFile)
{
    ASSERT_EQ(RunProcess({YFS_TOOL_PATH, "defaults", Path("d.ini")}).ExitCode, 0);
    std::string expected;
    for (auto line : DefaultParameterLines) expected.append(line).append("\r\n");
    EXPECT_EQ(Slurp(Path("d.ini")), expected);
}

// Both programs name their release first, as the build's project version sets it; the updater
// then its own version text.
TEST_F(PackRoad, UpdaterAndToolVersion)
{
    const struct {
        const char* Program;
        std::string Out;
    } cases[] = {
        {YFS_UPDATER_PATH, "yfs-updater " PROJECT_VERSION_TEXT "\nyfs-updater v5.04f 2005/07/28\n"},
        {YFS_TOOL_PATH, "yfs-tool " PROJECT_VERSION_TEXT "\n"},
    };
    for (const auto& c : cases) {
        const auto run = RunProcess({c.Program, "--version"});
        EXPECT_EQ(run.ExitCode, 0) << c.Program;
        EXPECT_EQ(run.Out, c.Out);
    }
}

}  // namespace
}  // namespace yfs
