// SPDX-License-Identifier: MIT
// The executables against what another local user can plant or a crafted file can carry: a
// provider library beside the updater that is not the user's own, a second instance, a link or
// FIFO where the default parameter file goes, a FIFO or oversized file as the firmware, control
// bytes in what drives and files say, a CVT image that is not whole blocks, and damaged settings
// in a packed updater. The simulated drive's request trace shows what reached it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"
#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;
using test::SProcessResult;
using TBytes = std::vector<std::uint8_t>;

const std::string Model = "YOVA    DVD-RW YD-1608  ";

TBytes RawImage(std::uint32_t size)
{
    SIdentityImageRecipe recipe;
    recipe.Size = size;
    recipe.Model = Model;
    recipe.Revision = "1.08";
    recipe.VendorInfo = "051201";
    recipe.HardwareIdBlockId = "A3";
    recipe.Seed = 3;
    return MakeIdentityImage(recipe);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const TBytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The packet commands a trace holds, one per "EXEC" line, as their opcode in hex.
std::vector<std::string> Opcodes(const std::string& trace)
{
    std::vector<std::string> opcodes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("EXEC", 0) != 0) continue;
        const auto cdb = line.find("cdb ");
        opcodes.push_back(cdb == std::string::npos ? line : line.substr(cdb + 4, 2));
    }
    return opcodes;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        MakeApp(dir_ / "app");
    }

    // The folder the updater, the tool and the provider library stand in, as the user installs
    // them: mode 0755, the library 0744, with one drive.
    void MakeApp(const fs::path& app)
    {
        app_ = app;
        fs::create_directories(app_);
        ASSERT_EQ(::chmod(app_.c_str(), 0755), 0);
        fs::copy_file(SIM_PROVIDER_PATH, app_ / "WNASPI32.DLL");
        ASSERT_EQ(::chmod((app_ / "WNASPI32.DLL").c_str(), 0744), 0);
        fs::copy_file(YFS_TOOL_PATH, app_ / "yfs-tool");
        fs::copy_file(YFS_UPDATER_PATH, app_ / "yfs-updater");
        Drive("DVD-RW YD-1608");
    }

    // One CVT-flashing drive with a request trace; `product` is what its INQUIRY says.
    void Drive(const std::string& product) const
    {
        std::ofstream(app_ / "wnaspi32-sim.ini", std::ios::binary)
            << "decline-restart=1\ntrace=trace.txt\n[drive]\naddress=0:0:0\ndisc=0\nvendor=YOVA\nproduct=" << product
            << "\nrevision=1.07\nflash-type=cvt\nflash-size=0x40000\nflash-file=flash.bin\n";
    }

    std::string Trace() const { return ReadText(app_ / "trace.txt"); }

    SProcessResult Updater(const std::vector<std::string>& arguments) const
    {
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        if (const char* options = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + options;
        std::vector<std::string> argv{"/usr/bin/env", std::string("LD_PRELOAD=") + INSTANT_SLEEP_PATH, asan,
                                      (app_ / "yfs-updater").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProcess(argv);
    }

    SProcessResult Tool(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> argv{(app_ / "yfs-tool").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProcess(argv);
    }

    // Packs the updater beside the drive with a CVT image and updater-mode settings.
    void PackCvt(const TBytes& cvt, const std::string& settings = "[Main]\r\nUpdater=1\r\n")
    {
        WriteFile(dir_ / "image.cvt", cvt);
        std::ofstream(dir_ / "settings.ini", std::ios::binary) << settings;
        fs::remove(app_ / "yfs-updater");
        const SProcessResult packed = RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o",
                                                  (app_ / "yfs-updater").string(), "--cvt", (dir_ / "image.cvt").string(),
                                                  "--params", (dir_ / "settings.ini").string()});
        ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    }

    // The content offset of a buffer in the packed updater: the marker right after its header
    // length byte and right before its capacity word.
    std::size_t BufferContent(const std::string& marker, std::uint32_t capacity) const
    {
        const std::string exe = ReadText(app_ / "yfs-updater");
        for (std::size_t at = exe.find(marker); at != std::string::npos; at = exe.find(marker, at + 1)) {
            const std::size_t content = at + marker.size() + 4;
            if (at == 0 || static_cast<unsigned char>(exe[at - 1]) != marker.size() + 4 || content > exe.size()) continue;
            std::uint32_t word = 0;
            for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(exe[at + marker.size() + i]);
            if (word == capacity) return content;
        }
        ADD_FAILURE() << "no buffer header for " << marker;
        return 0;
    }

    void Patch(std::size_t offset, const TBytes& bytes) const
    {
        std::fstream exe(app_ / "yfs-updater", std::ios::binary | std::ios::in | std::ios::out);
        exe.seekp(static_cast<std::streamoff>(offset));
        exe.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
    fs::path app_;
};

// A provider library another local user could have planted or changed is never loaded: not by
// the window's start-up, not by the console run, not by the tool. The reason is on standard
// error and in the window's box; the built-in adapter serves the drives instead (none here), so no
// command reaches the library's.
TEST_F(HostileInput, ProviderLibraryThatAnotherUserCouldChangeIsRefused)
{
    struct SCase {
        const char* Name;
        std::function<void(const fs::path& app)> Plant;
        const char* Reason;
    };
    const SCase cases[] = {
        {"file of another user", [](const fs::path& app) { ASSERT_EQ(::chown((app / "WNASPI32.DLL").c_str(), 4242, 4242), 0); },
         "the file belongs to user 4242"},
        {"folder of another user", [](const fs::path& app) { ASSERT_EQ(::chown(app.c_str(), 4242, 4242), 0); },
         "the folder belongs to user 4242"},
        {"world-writable folder", [](const fs::path& app) { ASSERT_EQ(::chmod(app.c_str(), 0777), 0); },
         "the folder's mode 0777 lets the group or others write to it"},
        {"sticky shared folder", [](const fs::path& app) { ASSERT_EQ(::chmod(app.c_str(), 01777), 0); },
         "the folder's mode 1777 lets the group or others write to it"},
        {"group-writable file", [](const fs::path& app) { ASSERT_EQ(::chmod((app / "WNASPI32.DLL").c_str(), 0775), 0); },
         "the file's mode 0775 lets the group or others write to it"},
        {"link to a library elsewhere",
         [](const fs::path& app) {
             fs::rename(app / "WNASPI32.DLL", app.parent_path() / "elsewhere.so");
             fs::create_symlink(app.parent_path() / "elsewhere.so", app / "WNASPI32.DLL");
         },
         "it is a symbolic link"},
    };
    if (::geteuid() != 0) GTEST_SKIP() << "planting files of another user needs root";
    int place = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeApp(dir_ / ("app" + std::to_string(++place)));
        c.Plant(app_);

        const std::string refusal = "refusing the provider library " + (app_ / "WNASPI32.DLL").string() + ": " + c.Reason;
        const SProcessResult startup = Updater({"--startup"});
        EXPECT_TRUE(Has(startup.Err, refusal)) << startup.Err;
        EXPECT_TRUE(Has(startup.Out, "box: Error: " + refusal)) << startup.Out;
        EXPECT_FALSE(Has(startup.Out, "drive[0]")) << startup.Out;

        const SProcessResult console = Updater({"--console", "-y"});
        EXPECT_NE(console.ExitCode, 0);
        EXPECT_TRUE(Has(console.Err, refusal)) << console.Err;

        const SProcessResult drives = Tool({"drives"});
        EXPECT_TRUE(Has(drives.Err, refusal)) << drives.Err;
        EXPECT_FALSE(Has(drives.Out, "YOVA")) << drives.Out;
        EXPECT_FALSE(fs::exists(app_ / "trace.txt")) << Trace();
    }
}

// The same library, the user's own in a folder only they can change, is loaded.
TEST_F(HostileInput, ProviderLibraryOfTheUserIsLoaded)
{
    const SProcessResult drives = Tool({"drives"});
    EXPECT_EQ(drives.ExitCode, 0) << drives.Err;
    EXPECT_TRUE(Has(drives.Out, "DVD-RW YD-1608")) << drives.Out;
    EXPECT_FALSE(Has(drives.Err, "refusing")) << drives.Err;
    EXPECT_FALSE(Opcodes(Trace()).empty());
}

// A second instance ends at the instance lock before anything reaches a drive: the start-up view
// and the console run beside a running instance leave the trace empty.
TEST_F(HostileInput, SecondInstanceSendsNoCommandToTheDrives)
{
    const int held = ::open((dir_ / "runtime" / "yfs-updater.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const SProcessResult startup = Updater({"--startup"});
    const SProcessResult console = Updater({"--console", "-y"});
    ::close(held);
    EXPECT_EQ(startup.ExitCode, 1);
    EXPECT_EQ(console.ExitCode, 1);
    EXPECT_EQ(Trace(), "");

    // Without the running instance the same start scans the drive.
    EXPECT_EQ(Updater({"--startup"}).ExitCode, 0);
    EXPECT_FALSE(Opcodes(Trace()).empty());
}

// The default parameter file is written into a new file renamed over the name: a link planted
// there is replaced, never followed into the file it points at, and a FIFO or directory there is
// refused with the reason instead of holding the program up.
TEST_F(HostileInput, DefaultParameterFileNeverFollowsALinkNorWaitsOnAFifo)
{
    const fs::path victim = dir_ / "victim.txt";
    const fs::path link = dir_ / "params.ini";
    const fs::path fifo = dir_ / "fifo.ini";
    const fs::path folder = dir_ / "folder.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    const std::vector<std::vector<std::string>> writers = {{"--console", "-p"}, {"defaults"}};
    for (const auto& writer : writers) {
        const bool tool = writer.front() == "defaults";
        SCOPED_TRACE(writer.front());
        auto run = [&](const fs::path& target) {
            std::vector<std::string> arguments = writer;
            arguments.push_back(target.string());
            return tool ? Tool(arguments) : Updater(arguments);
        };
        std::ofstream(victim, std::ios::binary) << "the user's own file";
        fs::remove(link);
        fs::create_symlink(victim, link);

        const SProcessResult linked = run(link);
        EXPECT_EQ(linked.ExitCode, 0) << linked.Err;
        EXPECT_EQ(ReadText(victim), "the user's own file");
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_TRUE(Has(ReadText(link), "[Main]\r\n")) << ReadText(link);

        const SProcessResult fifoRun = run(fifo);
        EXPECT_NE(fifoRun.ExitCode, 0);
        EXPECT_TRUE(Has(fifoRun.Err, "refusing to replace it: it is a FIFO, not a regular file")) << fifoRun.Err;
        EXPECT_TRUE(fs::is_fifo(fifo));

        const SProcessResult folderRun = run(folder);
        EXPECT_NE(folderRun.ExitCode, 0);
        EXPECT_TRUE(Has(folderRun.Err, "it is a directory, not a regular file")) << folderRun.Err;
        EXPECT_TRUE(fs::is_empty(folder));
    }
    // No temporary file is left beside the targets.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".ini."), std::string::npos) << entry.path();
}

// A firmware file that is a FIFO is refused at once, not waited on; a CVT file larger than the
// image cap is refused before it is matched to a drive. No flash command reaches the drive.
TEST_F(HostileInput, FirmwareFileThatIsAFifoOrOverTheCapIsRefused)
{
    const fs::path fifo = dir_ / "firmware.yfs";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const SProcessResult fifoRun = Updater({"--console", "-y", fifo.string()});
    EXPECT_NE(fifoRun.ExitCode, 0);
    EXPECT_TRUE(Has(fifoRun.Out, "box: Error: GetFileLength")) << fifoRun.Out;

    // 64 MiB of data and one block more, sparse on the disk.
    const fs::path big = dir_ / "big.cvt";
    std::ofstream(big, std::ios::binary) << "Philips CDD5301";
    fs::resize_file(big, 40 + (64ull << 20) + 16384);
    const SProcessResult bigRun = Updater({"--console", "-y", big.string()});
    EXPECT_NE(bigRun.ExitCode, 0);
    EXPECT_TRUE(Has(bigRun.Out, "box: Error: GetYFSLength")) << bigRun.Out;
    for (const std::string& opcode : Opcodes(Trace())) EXPECT_NE(opcode, "FA") << Trace();
}

// Control bytes in what a drive or a file says are printed escaped, as --settings prints them,
// by the console run, the tool's drive list and the tool's file info.
TEST_F(HostileInput, ControlBytesFromDrivesAndFilesNeverReachTheTerminal)
{
    const std::string title = "\x1b]0;owned\x07";
    Drive("DVD" + title);
    WriteFile(dir_ / "image.cvt", BuildCvtFile("Philips" + title, RawImage(0x8000), 1, 2).Bytes);

    const SProcessResult drives = Tool({"drives"});
    const SProcessResult info = Tool({"info", (dir_ / "image.cvt").string()});
    const SProcessResult console = Updater({"--console", (dir_ / "image.cvt").string()});
    for (const SProcessResult* run : {&drives, &info, &console}) {
        EXPECT_EQ((run->Out + run->Err).find('\x1b'), std::string::npos) << run->Out << run->Err;
        EXPECT_EQ((run->Out + run->Err).find('\x07'), std::string::npos) << run->Out << run->Err;
    }
    EXPECT_TRUE(Has(drives.Out, "DVD\\x1B]0;owned\\x07")) << drives.Out;
    EXPECT_TRUE(Has(info.Out, "Philips\\x1B]0;owned\\x07")) << info.Out;
    EXPECT_TRUE(Has(console.Out, "DVD\\x1B]0;owned\\x07")) << console.Out;
}

// A CVT image that is not 40 + 16384 x n bytes is never flashed: not from a file, not from the
// updater's own buffer, and the maker's tool builds and packs none.
TEST_F(HostileInput, CvtImageThatIsNotWholeBlocksIsRefusedBeforeAnyDriveCommand)
{
    const TBytes whole = BuildCvtFile("Philips CDD5301", RawImage(8 * 16384), 0x1234, 0x5678).Bytes;
    ASSERT_EQ(whole.size(), 131112u);
    const std::string problem = " bytes long, but a whole CVT image is 40 + 16384 x n bytes (n = 1, 2, ...): this one "
                                "is cut short or has bytes added, and is not flashed.";
    for (const std::size_t length : {std::size_t{131092}, std::size_t{131111}, std::size_t{131113}}) {
        SCOPED_TRACE(length);
        TBytes cut = whole;
        cut.resize(length, 0);
        WriteFile(dir_ / "cut.cvt", cut);
        fs::remove(app_ / "trace.txt");
        const SProcessResult run = Updater({"--console", "-y", (dir_ / "cut.cvt").string()});
        EXPECT_NE(run.ExitCode, 0);
        EXPECT_TRUE(Has(run.Out, "box: Error: The CVT image is " + std::to_string(length) + problem)) << run.Out;
        EXPECT_FALSE(Has(run.Out, "All Complete!")) << run.Out;
        for (const std::string& opcode : Opcodes(Trace())) EXPECT_NE(opcode, "FA") << Trace();
        EXPECT_FALSE(fs::exists(app_ / "flash.bin"));

        const SProcessResult packed = RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o",
                                                  (dir_ / "packed").string(), "--cvt", (dir_ / "cut.cvt").string()});
        EXPECT_NE(packed.ExitCode, 0);
        EXPECT_TRUE(Has(packed.Err, "The CVT image is " + std::to_string(length) + problem)) << packed.Err;
        EXPECT_FALSE(fs::exists(dir_ / "packed"));
    }
    WriteFile(dir_ / "data", TBytes(8 * 16384 - 20, 0x5A));
    const SProcessResult built =
        Tool({"build-cvt", "-o", (dir_ / "built.cvt").string(), "--data", (dir_ / "data").string()});
    EXPECT_NE(built.ExitCode, 0);
    EXPECT_TRUE(Has(built.Err, "a whole CVT image holds 16384 x n bytes of data")) << built.Err;
    EXPECT_FALSE(fs::exists(dir_ / "built.cvt"));

    // Packed whole, then cut in the buffer by one byte of its length prefix: refused at start-up.
    PackCvt(whole);
    const std::size_t content = BufferContent("CVT FILE BUFFER", 0x110000);
    Patch(content, {0x00, 0x02, 0x00, 0x14});  // 131092
    fs::remove(app_ / "trace.txt");
    const SProcessResult startup = Updater({"--startup"});
    EXPECT_TRUE(Has(startup.Out, "box: Error: The CVT image is 131092" + problem)) << startup.Out;
    EXPECT_TRUE(Has(startup.Out, "start: disabled")) << startup.Out;
    const SProcessResult console = Updater({"--console", "-y"});
    EXPECT_NE(console.ExitCode, 0);
    for (const std::string& opcode : Opcodes(Trace())) EXPECT_NE(opcode, "FA") << Trace();
    EXPECT_FALSE(fs::exists(app_ / "flash.bin"));
}

// Firmware packed with damaged settings is reported as damaged settings, not as a missing
// firmware, and nothing is flashed.
TEST_F(HostileInput, DamagedSettingsInsideAnUpdaterWithFirmwareAreReportedAsSuch)
{
    PackCvt(BuildCvtFile("Philips CDD5301", RawImage(2 * 16384), 1, 2).Bytes);
    // The parameter text's first byte zero: the buffer reads as unfilled.
    Patch(BufferContent("PARAMETER BUFFER", 0x100000), {0x00});
    const SProcessResult run = Updater({"--console", "-y"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Has(run.Err, "the settings inside this updater are damaged")) << run.Err;
    EXPECT_FALSE(Has(run.Err, "carries no firmware")) << run.Err;
    EXPECT_FALSE(fs::exists(app_ / "flash.bin"));
}

}  // namespace
}  // namespace yfs
