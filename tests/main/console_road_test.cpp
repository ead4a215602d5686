// SPDX-License-Identifier: MIT
// yfs-updater --console end to end: the real executable, packed with a firmware by the maker's
// tool (or loading a CVT file), with simulated drives beside it through the provider plug-in.
// The drives really flash into their flash files, and afterwards yfs-tool, beside the same
// plug-in, reads the identity the drive starts with from that flash. Every run has its sleeps
// taken at once (instant_sleep_preload), so nothing here waits for real seconds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "firmware/firmware_writer.h"
#include "firmware/identity_image.h"
#include "firmware/yfs_parameter.h"
#include "support/flash_families.h"
#include "support/run_process.h"
#include "support/temp_directory.h"

namespace yfs {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;
using test::SProcessResult;
using TBytes = std::vector<std::uint8_t>;

const std::string Model = "YOVA    DVD-RW YD-1608  ";
constexpr std::uint32_t ReservedAt = 0x1FD00;
constexpr std::uint32_t ReservedLength = 0x300;
// The packed settings: updater mode, the drive checks on, verification after the flash.
const std::string UpdaterSettings =
    "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\nHardwareID=1\r\nModelName=1\r\nVerify=1\r\n";

using test::SFamily;

// Four 64 KiB banks; two for MTK5, which always sends exactly two.
std::uint32_t FlashBytes(const SFamily& family)
{
    return family.SimType == "6" ? 0x20000 : 0x40000;
}

TBytes RawImage(const std::string& revision, std::uint32_t seed, std::uint32_t size)
{
    SIdentityImageRecipe recipe;
    recipe.Size = size;
    recipe.Model = Model;
    recipe.Revision = revision;
    recipe.VendorInfo = revision == "1.07" ? "050728" : "051201";
    recipe.HardwareIdBlockId = "A3";
    recipe.SecondRevision = revision;  // MTK6 firmware carries its revision in a second template
    recipe.Seed = seed;
    return MakeIdentityImage(recipe);
}

// The MTK write command carries at most 65 534 bytes, so the banks of types 1, 3, 4 and 5 are
// that long: the last two bytes of each 64 KiB are not carried, and the image holds zeros there.
bool ShortBanks(std::uint8_t type)
{
    return type == 1 || type == 3 || type == 4 || type == 5;
}

// The image the container of an ATAPI family carries: its reserved range blank, as a maker ships it.
TBytes CarriedImage(std::uint8_t type, TBytes raw)
{
    std::fill_n(raw.begin() + ReservedAt, ReservedLength, std::uint8_t{0});
    if (ShortBanks(type))
        for (std::size_t at = 0x10000; at <= raw.size(); at += 0x10000) raw[at - 2] = raw[at - 1] = 0;
    return raw;
}

TBytes Container(std::uint8_t type, const TBytes& image)
{
    SContainerRecipe recipe;
    recipe.ScrambleMode = 2;
    recipe.AtapiFlashType = type;
    recipe.IdeFlashType = 4;
    for (std::uint32_t at = 0; at < image.size(); at += 0x10000)
        recipe.Banks.emplace_back(image.begin() + at, image.begin() + at + (ShortBanks(type) ? 65534 : 0x10000));
    recipe.ReserveBlocks = {{ReservedAt, ReservedLength}};
    return BuildContainer(recipe).Bytes;
}

TBytes ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path)
{
    const TBytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const fs::path& path, const TBytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of `flash` outside the reserved range that differ from `image`; the flash must be the
// image's length.
std::size_t BytesDiffering(const TBytes& flash, const TBytes& image)
{
    if (flash.size() != image.size()) return image.size();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < image.size(); ++i)
        if ((i < ReservedAt || i >= ReservedAt + ReservedLength) && flash[i] != image[i]) ++differing;
    return differing;
}

// One simulated drive section of wnaspi32-sim.ini.
struct SDrive {
    std::string Address;
    std::string FlashType;  // empty: a drive of another maker, without a flash
    std::uint32_t FlashSize = 0;
    bool ChecksumPage = false;
    std::string Fault;
    std::vector<std::string> Signals;  // the plug-in's signal= keys
    std::vector<std::string> Keys;     // more keys of the section, "key=value"
};

class ConsoleRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir_ / "runtime");
        fs::permissions(dir_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
        // The update history goes to a folder of this test's own.
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
        fs::create_directories(app_);
        fs::copy_file(SIM_PROVIDER_PATH, app_ / "WNASPI32.DLL");
        fs::copy_file(YFS_TOOL_PATH, app_ / "yfs-tool");
    }

    // A copy of the updater with the container packed into it (none: the updater as built, in
    // file mode).
    void Updater(const std::optional<TBytes>& container, const std::string& settings = UpdaterSettings)
    {
        fs::remove(app_ / "yfs-updater");
        if (!container) {
            fs::copy_file(YFS_UPDATER_PATH, app_ / "yfs-updater");
            return;
        }
        WriteFile(dir_ / "firmware.yfs", *container);
        std::ofstream(dir_ / "settings.ini", std::ios::binary) << settings;
        const SProcessResult packed = RunProcess({YFS_TOOL_PATH, "pack", YFS_UPDATER_PATH, "-o",
                                                  (app_ / "yfs-updater").string(), "--yfs1",
                                                  (dir_ / "firmware.yfs").string(), "--params",
                                                  (dir_ / "settings.ini").string()});
        ASSERT_EQ(packed.ExitCode, 0) << packed.Err;
    }

    // The drives beside the updater, each flashing drive starting from the old firmware (1.07)
    // with its flash file not yet written. No disc, so no tray moves.
    // The plug-in declines the restart (the demo's way) unless `declineRestart` is false: then the
    // updater asks its restarter, which in a program a test starts is the preloaded test hook.
    void Drives(const std::vector<SDrive>& drives, bool declineRestart = true)
    {
        std::string ini = declineRestart ? "decline-restart=1\n" : "";
        for (std::size_t i = 0; i < drives.size(); ++i) {
            const SDrive& d = drives[i];
            ini += "[drive]\naddress=" + d.Address + "\ndisc=0\n";
            if (d.FlashType.empty()) {
                ini += "vendor=PIONEER\nproduct=DVD-RW  DVR-110D\nrevision=1.41\n";
                for (const std::string& key : d.Keys) ini += key + "\n";
                continue;
            }
            const std::string old = "old" + std::to_string(i) + ".bin";
            WriteFile(app_ / old, RawImage("1.07", 9, d.FlashSize));
            fs::remove(FlashFile(i));
            ini += "flash-type=" + d.FlashType + "\nflash-size=" + std::to_string(d.FlashSize) +
                   "\nflash-reserved=" + std::to_string(ReservedAt) + "+" + std::to_string(ReservedLength) +
                   "\nflash-init=" + old + "\nflash-file=" + FlashFile(i).filename().string() + "\n";
            if (d.ChecksumPage) ini += "capability=11\n";
            if (!d.Fault.empty()) ini += "fail=" + d.Fault + "\n";
            for (const std::string& signal : d.Signals) ini += "signal=" + signal + "\n";
            for (const std::string& key : d.Keys) ini += key + "\n";
        }
        std::ofstream(app_ / "wnaspi32-sim.ini") << ini;
    }

    // The plug-in writes a line for every request it receives into provider-trace.txt.
    void ProviderTrace()
    {
        std::ifstream in(app_ / "wnaspi32-sim.ini");
        const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(app_ / "wnaspi32-sim.ini") << "trace=provider-trace.txt\n" << ini;
        fs::remove(app_ / "provider-trace.txt");
    }

    // The command blocks the plug-in received, in the trace's spelling.
    std::vector<std::string> ProviderCommands() const
    {
        std::vector<std::string> blocks;
        for (const std::string& line : Lines(app_ / "provider-trace.txt"))
            if (line.starts_with("EXEC ") && line.find(" cdb ") != std::string::npos)
                blocks.push_back(line.substr(line.find(" cdb ") + 5, 35));
        return blocks;
    }

    static std::vector<std::string> Lines(const fs::path& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fs::path FlashFile(std::size_t section) const
    {
        return app_ / ("drive" + std::to_string(section) + ".bin");
    }

    SProcessResult Console(const std::vector<std::string>& arguments, bool outputClosed = false) const
    {
        std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
        if (const char* options = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + options;
        std::vector<std::string> argv{"/usr/bin/env", std::string("LD_PRELOAD=") + INSTANT_SLEEP_PATH, asan,
                                      (app_ / "yfs-updater").string(), "--console"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProcess(argv, outputClosed);
    }

    // The revision each drive reports now, by drive index, as yfs-tool beside the same plug-in
    // finds the drives.
    std::vector<std::string> Revisions() const
    {
        const SProcessResult run = RunProcess({(app_ / "yfs-tool").string(), "drives", "--json"});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const nlohmann::json drives = nlohmann::json::parse(run.Out, nullptr, false);
        if (!drives.is_array()) {
            ADD_FAILURE() << "yfs-tool drives --json: " << run.Out;
            return {};
        }
        std::vector<std::string> revisions;
        for (const auto& drive : drives) {
            const std::size_t index = drive.at("index").get<std::size_t>();
            if (revisions.size() <= index) revisions.resize(index + 1);
            revisions[index] = drive.at("revision").get<std::string>();
        }
        return revisions;
    }

    // The update history's lines, each parsed.
    std::vector<nlohmann::json> History() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream file(dir_ / "state" / "yfs-updater" / "history.jsonl");
        for (std::string line; std::getline(file, line);) lines.push_back(nlohmann::json::parse(line, nullptr, false));
        return lines;
    }

    test::TTempDirectory temp_;
    const fs::path dir_ = temp_.Root();
    const fs::path app_ = dir_ / "app";
};

const std::string FlashFailed = "Flash failed !";

// The plug-in's fail= key for the family's second data write: the command its data goes out with.
std::string SecondDataWriteFault(const SFamily& family)
{
    const std::string fault = test::IsCvt(family)          ? "FA"
                              : family.Type == AtapiAli  ? "FD"
                              : family.Type == AtapiMtk5 ? "3B"
                                                         : "5A.A0";
    return fault + ":2:3/0C/00";
}

std::string FailureText(const SFamily& family)
{
    return test::IsCvt(family) ? "Firmware update failure (03:0C:00)" : FlashFailed;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Every flash family: the run flashes and (but for CVT) verifies, exits 0, and the drive then
// holds the image and starts with the new revision. The same run with the second data write
// failing exits 1 with the family's failure text, and the drive keeps its old firmware.
class ConsoleRoadFamily : public ConsoleRoad, public ::testing::WithParamInterface<SFamily> {};

TEST_P(ConsoleRoadFamily, FlashesTheDriveAndAFailedWriteEndsInItsFailureText)
{
    const SFamily& family = GetParam();
    const bool cvt = test::IsCvt(family);
    TBytes image = RawImage("1.08", 3, FlashBytes(family));
    std::vector<std::string> arguments{"-y"};
    if (cvt) {
        Updater(std::nullopt);
        WriteFile(dir_ / "new.cvt", BuildCvtFile("Philips CDD5301", image, 0x1234, 0x5678).Bytes);
        arguments.push_back((dir_ / "new.cvt").string());
    } else {
        image = CarriedImage(family.Type, image);
        Updater(Container(family.Type, image));
    }
    SDrive drive{"0:0:0", family.SimType, FlashBytes(family), family.ChecksumPage, ""};
    Drives({drive});

    const SProcessResult run = Console(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(Has(run.Out, "\ndrive 0: " + Model + " 1.07 ")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\nstart: drive 0\n")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\nlog: All Complete!\n")) << run.Out;
    EXPECT_EQ(Has(run.Out, "\nlog: Verification finished\n"), !cvt) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\nquestion: Check: After flashing, the system must be restarted.\nClick Yes to "
                             "reboot your system. -> No\n"))
        << run.Out;
    EXPECT_TRUE(run.Out.ends_with("\noutcome: complete\n")) << run.Out;
    EXPECT_EQ(BytesDiffering(ReadFile(FlashFile(0)), image), 0u);
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});

    drive.Fault = SecondDataWriteFault(family);
    Drives({drive});
    const SProcessResult failed = Console(arguments);
    EXPECT_EQ(failed.ExitCode, 1) << failed.Out << failed.Err;
    // The failure text, then the command that failed, by name.
    const std::string opcode = SecondDataWriteFault(family).substr(0, 2);
    EXPECT_TRUE(failed.Err.starts_with("yfs-updater --console: " + FailureText(family) +
                                       "\nyfs-updater --console: command " + opcode + "h ("))
        << failed.Err;
    EXPECT_TRUE(failed.Err.ends_with(") failed: CHECK CONDITION, sense MEDIUM ERROR (3), 0C/00 WRITE ERROR\n"))
        << failed.Err;
    EXPECT_TRUE(Has(failed.Out, "\nbox: Error: " + FailureText(family) + "\n")) << failed.Out;
    EXPECT_TRUE(failed.Out.ends_with("\noutcome: flash failed\n")) << failed.Out;
    EXPECT_FALSE(Has(failed.Out, "All Complete!")) << failed.Out;
    EXPECT_FALSE(Has(failed.Out, "press Start")) << "the window's closing line is the window's";
    // Nothing was committed: the flash file is not even written, and the old firmware starts.
    EXPECT_FALSE(fs::exists(FlashFile(0)));
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.07"});
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, ConsoleRoadFamily, ::testing::ValuesIn(test::Families()),
                         [](const ::testing::TestParamInfo<SFamily>& row) { return std::string(row.param.Name); });

// Two drives the firmware fits behind a drive of another maker: -n takes the drive index (the
// number on the drive line), not the place among the drives offered.
TEST_F(ConsoleRoad, DriveSwitchFlashesTheDriveOfThatIndexOnly)
{
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    Updater(Container(4, image));
    Drives({{"0:0:0", "", 0}, {"0:1:0", "4", 0x40000, true}, {"1:0:0", "4", 0x40000, true}});
    ASSERT_EQ(Revisions(), (std::vector<std::string>{"1.41", "1.07", "1.07"}));

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-y", "-n", "2"}, {"-yn2"}, {"--drive=2", "--yes"}}) {
        SCOPED_TRACE(arguments.front());
        fs::remove(FlashFile(2));
        const SProcessResult run = Console(arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_TRUE(Has(run.Out, "\ndrive 1: " + Model + " 1.07 \ndrive 2: " + Model + " 1.07 \n")) << run.Out;
        EXPECT_FALSE(Has(run.Out, "drive 0:")) << run.Out;
        EXPECT_TRUE(Has(run.Out, "\nstart: drive 2\n")) << run.Out;
        EXPECT_TRUE(run.Out.ends_with("\noutcome: complete\n")) << run.Out;
        EXPECT_FALSE(fs::exists(FlashFile(1))) << "the first fitting drive was written";
        EXPECT_EQ(BytesDiffering(ReadFile(FlashFile(2)), image), 0u);
        EXPECT_EQ(Revisions(), (std::vector<std::string>{"1.41", "1.07", "1.08"}));
    }

    // Without -n, the first drive offered.
    fs::remove(FlashFile(2));
    const SProcessResult first = Console({"-y"});
    EXPECT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    EXPECT_TRUE(Has(first.Out, "\nstart: drive 1\n")) << first.Out;
    EXPECT_EQ(Revisions(), (std::vector<std::string>{"1.41", "1.08", "1.07"}));
}

// Exit 3 when no drive fits the firmware, or when -n names one it does not fit; nothing flashed.
TEST_F(ConsoleRoad, NoFittingDriveExitsThree)
{
    Updater(Container(4, RawImage("1.08", 3, 0x40000)));
    struct Case {
        const char* What;
        std::vector<SDrive> Drives;
        std::vector<std::string> Arguments;
        std::string Complaint;
    };
    const Case cases[] = {
        {"only a drive of another maker", {{"0:0:0", "", 0}}, {"-y"},
         "nothing to flash: The drive and firmware file don't match!!"},
        {"-n names the drive of another maker", {{"0:0:0", "", 0}, {"0:1:0", "4", 0x40000, true}}, {"-y", "-n", "0"},
         "drive 0 is not one this firmware fits (drives offered: 1)"},
        {"-n names no drive at all", {{"0:0:0", "4", 0x40000, true}}, {"-y", "-n", "5"},
         "drive 5 is not one this firmware fits (drives offered: 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Drives(c.Drives);
        const SProcessResult run = Console(c.Arguments);
        EXPECT_EQ(run.ExitCode, 3) << run.Out << run.Err;
        EXPECT_EQ(run.Err, "yfs-updater --console: " + c.Complaint + "\n");
        EXPECT_TRUE(run.Out.ends_with("\noutcome: no fitting drive\n")) << run.Out;
        EXPECT_FALSE(Has(run.Out, "start:")) << run.Out;
        for (std::size_t i = 0; i < c.Drives.size(); ++i) EXPECT_FALSE(fs::exists(FlashFile(i)));
    }
}

// --json: standard output is one JSON object that says what the run's lines (on standard error)
// said; a failed run too, with the command that failed by name, and every command sent in the
// trace --trace asks for (the same commands, in the same order, as the plug-in received them).
TEST_F(ConsoleRoad, JsonSummaryMatchesTheRun)
{
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    Updater(Container(4, image));
    struct Case {
        const char* What;
        std::string Fault;
        int ExitCode;
        std::string Outcome;
        nlohmann::json Failure;
    };
    const Case cases[] = {
        {"flashed and verified", "", 0, "complete", nullptr},
        {"second write fails", "5A.A0:2:3/0C/00", 1, "flash failed", FlashFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Drives({{"0:0:0", "", 0}, {"0:1:0", "4", 0x40000, true, c.Fault}});
        ProviderTrace();
        const SProcessResult run = Console({"-y", "--json", "--trace", (dir_ / "trace.txt").string()});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Out << run.Err;
        ASSERT_TRUE(run.Out.ends_with("}\n")) << run.Out;
        EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << "one line: " << run.Out;
        const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << run.Out;

        // The run's lines, on standard error.
        const std::string driveLine = Model + " 1.07 ";
        EXPECT_TRUE(Has(run.Err, "\ndrive 1: " + driveLine + "\n")) << run.Err;
        EXPECT_TRUE(Has(run.Err, "\nstart: drive 1\n")) << run.Err;
        EXPECT_TRUE(Has(run.Err, "\noutcome: " + c.Outcome + "\n")) << run.Err;
        std::vector<std::string> logLines;
        std::string checksum;
        std::istringstream lines(run.Err);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("log: ")) logLines.push_back(line.substr(5));
            if (line.starts_with("checksum: ")) checksum = line.substr(10);
        }
        EXPECT_EQ(checksum.size(), 4u) << run.Err;

        // Every command the plug-in received, in its order, is a line of the trace.
        const std::vector<std::string> trace = Lines(dir_ / "trace.txt");
        const std::vector<std::string> received = ProviderCommands();
        ASSERT_FALSE(received.empty());
        ASSERT_EQ(trace.size(), received.size());
        for (std::size_t i = 0; i < trace.size(); ++i) EXPECT_EQ(trace[i].substr(0, 35), received[i]) << trace[i];

        nlohmann::json failedCommand = nullptr;
        if (!c.Fault.empty()) {
            const nlohmann::json& f = summary.value("failedCommand", nlohmann::json());
            ASSERT_TRUE(f.is_object()) << run.Out;
            // The failing command is the trace's last with the fault's sense.
            const auto failing = std::find_if(trace.rbegin(), trace.rend(), [](const std::string& line) {
                return line.find(" CHECK 3/0C/00 ") != std::string::npos;
            });
            ASSERT_NE(failing, trace.rend());
            const std::string cdb = failing->substr(0, 35);
            EXPECT_TRUE(cdb.starts_with("5A 00 ") && cdb.substr(9, 8) == "59 4F A0") << cdb;
            const std::string description =
                "command 5Ah (vendor YO class " + cdb.substr(6, 2) +
                "h function A0h) failed: CHECK CONDITION, sense MEDIUM ERROR (3), 0C/00 WRITE ERROR";
            failedCommand = {{"cdb", cdb},
                             {"opcode", "5Ah"},
                             {"vendorFunction", "A0h"},
                             {"command", "vendor YO class " + cdb.substr(6, 2) + "h function A0h"},
                             {"direction", "out"},
                             {"length", std::stoul(failing->substr(40, failing->find(' ', 40) - 40))},
                             {"status", "SS_ERR"},
                             {"hostStatus", "HASTAT_OK"},
                             {"targetStatus", nullptr},  // the plug-in leaves it 0, as the built-in adapter does
                             {"sense",
                              {{"key", 3}, {"keyName", "MEDIUM ERROR"}, {"asc", "0Ch"}, {"ascq", "00h"},
                               {"name", "WRITE ERROR"}}},
                             {"timedOut", false},
                             {"description", description}};
            EXPECT_TRUE(Has(run.Err, "\nyfs-updater --console: " + description + "\n")) << run.Err;
        }

        const nlohmann::json expected = {
            {"release", PROJECT_VERSION_TEXT},
            {"drive", {{"index", 1}, {"line", driveLine}}},
            {"firmware", {{"identity", Model + " 1.08 051201"}, {"checksum", checksum}, {"file", nullptr}}},
            {"outcome", c.Outcome},
            {"failure", c.Failure},
            {"failedCommand", failedCommand},
            {"verified", c.ExitCode == 0},
            {"restart", "no"},
            {"exitCode", c.ExitCode},
            {"revisionBefore", "1.07"},
            {"revisionAfter", c.ExitCode == 0 ? "1.08" : "1.07"},
            {"log", logLines},
        };
        EXPECT_EQ(summary, expected) << summary.dump(2);
        const auto& log = summary.value("log", nlohmann::json::array());
        EXPECT_EQ(std::find(log.begin(), log.end(), "All Complete!") != log.end(), c.ExitCode == 0) << run.Err;
        EXPECT_EQ(Revisions(), (std::vector<std::string>{"1.41", c.ExitCode == 0 ? "1.08" : "1.07"}));
    }

    // A trace that cannot be written stops the run before any drive is used.
    const SProcessResult unwritable = Console({"-y", "--trace", (dir_ / "no-such-folder" / "trace.txt").string()});
    EXPECT_EQ(unwritable.ExitCode, 1);
    EXPECT_TRUE(unwritable.Err.starts_with("yfs-updater --console: cannot write the command trace \"")) << unwritable.Err;
    EXPECT_EQ(unwritable.Out, "");
}

// The restart answered Yes (--restart) is asked of the system; one it refuses is told on standard
// error and in the summary, and the run stays a success. The demo's simulated drives restart
// nothing and say so. (The system here is the test hook preloaded into the updater: it refuses.)
TEST_F(ConsoleRoad, ARefusedRestartIsToldOnStandardErrorAndInTheSummary)
{
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    Updater(Container(4, image));
    const std::string refused = "The computer was not restarted: the system refused the restart. Please restart "
                                "the computer yourself.";
    struct SCase {
        const char* What;
        bool DeclineRestart;
        std::vector<std::string> Arguments;
        std::string Restart;
    };
    const SCase cases[] = {
        {"restart refused", false, {"-y", "--restart", "--json"}, "failed"},
        {"simulated drives", true, {"-y", "--restart", "--json"}, "simulated"},
        {"answered No", false, {"-y", "--json"}, "no"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        Drives({{"0:0:0", "4", 0x40000, true}}, c.DeclineRestart);
        const SProcessResult run = Console(c.Arguments);
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << run.Out;
        EXPECT_EQ(summary.value("outcome", ""), "complete");
        EXPECT_EQ(summary.value("restart", ""), c.Restart);
        EXPECT_EQ(summary.value("verified", false), true);
        const bool told = c.Restart == "failed";
        EXPECT_EQ(Has(run.Err, "\nyfs-updater --console: " + refused + "\n"), told) << run.Err;
        EXPECT_EQ(Has(run.Err, "\nbox: Check: " + refused + "\n"), told) << run.Err;
        EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});
    }
}

// A closed output is no reason to stop a flash (`yfs-updater --console -y | head`): the run goes
// on to its verification and its exit code, the drive flashed.
TEST_F(ConsoleRoad, AClosedOutputDoesNotStopTheFlash)
{
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    Updater(Container(4, image));
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "plain");
        Drives({{"0:0:0", "4", 0x40000, true}});
        std::vector<std::string> arguments{"-y"};
        if (json) arguments.push_back("--json");
        const SProcessResult run = Console(arguments, true);
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // Under --json the run's lines are on standard error, which is still open.
        if (json) {
            EXPECT_TRUE(Has(run.Err, "\nlog: Verification finished\nlog: All Complete!\n")) << run.Err;
        } else {
            EXPECT_EQ(run.Err, "");
        }
        EXPECT_EQ(BytesDiffering(ReadFile(FlashFile(0)), image), 0u);
        EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});
    }
}

// SIGTERM and SIGHUP: before the flash they stop the run with nothing written (128 + the signal's
// number); during the flash they are held: the flash and its verification go on, and the run then
// ends without asking more (the restart --restart would answer Yes is answered No).
TEST_F(ConsoleRoad, RequestsToEndStopBeforeTheFlashAndWaitForItsEnd)
{
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    Updater(Container(4, image));
    struct SCase {
        const char* Name;
        std::string Signal;
        int ExitCode;
        bool Flashed;
        std::string Note;
        std::string Complaint;
    };
    const SCase cases[] = {
        {"TERM before the flash", "00:1:TERM", 143, false, "\nyfs-updater: SIGTERM: stopping before the flash begins\n",
         "stopped by SIGTERM before the flash began: nothing was written to the drive"},
        {"HUP before the flash", "00:1:HUP", 129, false, "\nyfs-updater: SIGHUP: stopping before the flash begins\n",
         "stopped by SIGHUP before the flash began: nothing was written to the drive"},
        {"TERM during the flash", "5A.A0:2:TERM", 0, true,
         "\nyfs-updater: SIGTERM during the flash: the update goes on, and the program ends once the flash and its "
         "verification are over\n",
         "SIGTERM came during the flash: the run went on to its end, and the program ends now"},
        {"HUP during the flash", "5A.A0:2:HUP", 0, true,
         "\nyfs-updater: SIGHUP during the flash: the update goes on, and the program ends once the flash and its "
         "verification are over\n",
         "SIGHUP came during the flash: the run went on to its end, and the program ends now"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SDrive drive{"0:0:0", "4", 0x40000, true};
        drive.Signals = {c.Signal};
        Drives({drive}, false);
        const SProcessResult run = Console({"-y", "--restart", "--json"});
        EXPECT_EQ(run.Signal, 0);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_TRUE(Has(run.Err, c.Note)) << run.Err;
        EXPECT_TRUE(Has(run.Err, "\nyfs-updater --console: " + c.Complaint + "\n")) << run.Err;
        const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << run.Out;
        EXPECT_EQ(summary.value("outcome", ""), c.Flashed ? "complete" : "stopped");
        EXPECT_EQ(summary.value("verified", false), c.Flashed);
        EXPECT_EQ(summary.value("restart", ""), "no");
        EXPECT_EQ(summary.value("exitCode", -1), c.ExitCode);
        EXPECT_EQ(Has(run.Err, "\nlog: Verification finished\n"), c.Flashed) << run.Err;
        EXPECT_EQ(Has(run.Err, "reboot your system. -> No\n"), c.Flashed) << run.Err;
        EXPECT_EQ(Revisions(), std::vector<std::string>{c.Flashed ? "1.08" : "1.07"});
    }
}

// A second Ctrl-C during the flash stops it at its next pause, here the completion poll after the
// commit. The program ends with its own exit code (4, not the 130 of a safe stop before any
// write), without the verification, and the summary still says what happened.
TEST_F(ConsoleRoad, ASecondCtrlCDuringTheFlashExitsFourWithTheSummary)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    SDrive drive{"0:0:0", "4", 0x40000, true};
    drive.Signals = {"5A.A0:2:INT", "5A.A0:5:INT"};  // the second of four data writes, then the commit
    Drives({drive});
    const SProcessResult run = Console({"-y", "--json"});
    EXPECT_EQ(run.Signal, 0);
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    const std::string failure = "interrupted by Ctrl-C during the flash: the drive may hold an incomplete firmware; "
                                "run the update again before the drive is switched off";
    EXPECT_TRUE(Has(run.Err, "stopping now may damage the drive")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "\nyfs-updater: stopping the flash at its next pause")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "\nyfs-updater --console: " + failure + "\n")) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("\noutcome: interrupted during the flash\n")) << run.Err;
    EXPECT_FALSE(Has(run.Err, "Verification finished")) << run.Err;
    EXPECT_FALSE(Has(run.Err, "All Complete!")) << run.Err;
    ASSERT_TRUE(run.Out.ends_with("}\n")) << run.Out;
    EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << run.Out;
    const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.Out;
    EXPECT_EQ(summary.value("outcome", ""), "interrupted during the flash");
    EXPECT_EQ(summary.value("failure", nlohmann::json()), failure);
    EXPECT_EQ(summary.value("exitCode", -1), 4);
    EXPECT_EQ(summary.value("verified", true), false);
    const auto log = summary.value("log", nlohmann::json::array());
    EXPECT_NE(std::find(log.begin(), log.end(), "Flashing is processing..."), log.end()) << run.Out;

    // A third Ctrl-C before that pause ends the program at once, with the same exit code: here
    // during the data writes, so nothing is committed and the drive keeps its old firmware.
    fs::remove(FlashFile(0));
    drive.Signals = {"5A.A0:2:INT", "5A.A0:3:INT", "5A.A0:4:INT"};
    Drives({drive});
    const SProcessResult third = Console({"-y", "--json"});
    EXPECT_EQ(third.Signal, 0);
    EXPECT_EQ(third.ExitCode, 4) << third.Err;
    EXPECT_TRUE(Has(third.Err, "\nyfs-updater: stopping the flash at its next pause")) << third.Err;
    EXPECT_FALSE(fs::exists(FlashFile(0)));
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.07"});
}

// A drive the user may not open (its SCSI generic node refuses reading and writing): the window's
// box and the console name the node and its group instead of a mismatch, and the run exits 1
// (not 3, no fitting drive); yfs-tool drives fails with the same reason.
TEST_F(ConsoleRoad, ADriveTheUserMayNotOpenIsNamedWithItsNodeAndGroup)
{
    Updater(Container(4, RawImage("1.08", 3, 0x40000)));
    fs::remove(app_ / "WNASPI32.DLL");  // the built-in adapter, on the preloaded /dev/sr0
    fs::create_directories(dir_ / "sysfs" / "sg0");
    gid_t gid = 0;
    std::string group = "root";
    if (const ::group* cdrom = ::getgrnam("cdrom")) {
        gid = cdrom->gr_gid;
        group = cdrom->gr_name;
    }
    const std::vector<std::string> environment{
        "/usr/bin/env", std::string("LD_PRELOAD=") + DENIED_DRIVE_PATH + ":" + INSTANT_SLEEP_PATH,
        "ASAN_OPTIONS=verify_asan_link_order=0", "YFS_TEST_DRIVE_GID=" + std::to_string(gid),
        "YFS_TEST_DRIVE_SG_DIR=" + (dir_ / "sysfs").string()};
    auto run = [&](std::vector<std::string> program) {
        std::vector<std::string> argv = environment;
        argv.insert(argv.end(), program.begin(), program.end());
        return RunProcess(argv);
    };
    const std::string why = "No permission to use the drive: /dev/sg0 (group " + group +
                            ") cannot be opened for reading and writing. Add the user to the group " + group +
                            " and log in again, or run as root.";

    const SProcessResult json = run({(app_ / "yfs-updater").string(), "--console", "-y", "--json"});
    EXPECT_EQ(json.ExitCode, 1) << json.Err;
    EXPECT_TRUE(Has(json.Err, "\nbox: Error: " + why + "\n")) << json.Err;
    EXPECT_TRUE(Has(json.Err, "\nlog: " + why + "\n")) << "the log says it too: " << json.Err;
    EXPECT_TRUE(Has(json.Err, "\nyfs-updater --console: nothing to flash: " + why + "\n")) << json.Err;
    const nlohmann::json summary = nlohmann::json::parse(json.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << json.Out;
    EXPECT_EQ(summary.value("failure", nlohmann::json()), why);
    EXPECT_EQ(summary.value("exitCode", 0), 1);

    const SProcessResult plain = run({(app_ / "yfs-updater").string(), "--console", "-y"});
    EXPECT_EQ(plain.ExitCode, 1) << plain.Out << plain.Err;
    EXPECT_TRUE(Has(plain.Err, "yfs-updater --console: nothing to flash: " + why + "\n")) << plain.Err;

    for (const bool listJson : {false, true}) {
        std::vector<std::string> tool{(app_ / "yfs-tool").string(), "drives"};
        if (listJson) tool.push_back("--json");
        const SProcessResult drives = run(tool);
        EXPECT_EQ(drives.ExitCode, 1) << drives.Out << drives.Err;
        EXPECT_TRUE(Has(drives.Err, "yfs-tool drives: " + why + "\n")) << drives.Err;
    }
}

// Without the plug-in and on a machine without a CD-ROM drive the transport says so as it starts.
// That message goes where the run's lines go: under --json, standard output still holds nothing
// but the summary. The switches that run no update do not look for drives at all.
TEST_F(ConsoleRoad, TransportMessageStaysOffTheJsonSummary)
{
    if (fs::exists("/dev/sr0")) GTEST_SKIP() << "this machine has a CD-ROM drive";
    Updater(Container(4, RawImage("1.08", 3, 0x40000)));
    fs::remove(app_ / "WNASPI32.DLL");

    const SProcessResult run = Console({"-y", "--json"});
    EXPECT_EQ(run.ExitCode, 3) << run.Out << run.Err;
    EXPECT_TRUE(run.Err.starts_with("No CD-ROM Drive detected\n")) << run.Err;
    // No drive is no mismatch: the box stays, the log and the failure line say what is missing.
    const std::string noDrive =
        "No CD or DVD drive was found. Connect the drive and switch it on, then start this updater again.";
    EXPECT_TRUE(Has(run.Err, "\nbox: Error: The drive and firmware file don't match!!\n")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "\nlog: " + noDrive + "\n")) << run.Err;
    EXPECT_TRUE(Has(run.Err, "\nyfs-updater --console: nothing to flash: " + noDrive + "\n")) << run.Err;
    ASSERT_TRUE(run.Out.starts_with("{")) << run.Out;
    EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << run.Out;
    const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.Out;
    EXPECT_EQ(summary.value("outcome", ""), "no fitting drive");
    EXPECT_EQ(summary.value("failure", nlohmann::json()), noDrive);

    const SProcessResult plain = Console({"-y"});
    EXPECT_EQ(plain.ExitCode, 3);
    EXPECT_TRUE(plain.Out.starts_with("No CD-ROM Drive detected\n")) << plain.Out;

    const SProcessResult version = RunProcess({(app_ / "yfs-updater").string(), "--version"});
    for (const char* option : {"--version", "--help"}) {
        const SProcessResult shown = Console({option});
        EXPECT_EQ(shown.ExitCode, 0);
        EXPECT_FALSE(Has(shown.Out + shown.Err, "No CD-ROM Drive detected")) << option << ": " << shown.Out;
    }
    // -v prints the updater's own version line, the second of --version's.
    EXPECT_EQ("yfs-updater " PROJECT_VERSION_TEXT "\n" + Console({"--version"}).Out, version.Out);
}

// Beside a running instance the run ends before the window opens: nothing flashed, and --json
// still gives its summary.
TEST_F(ConsoleRoad, BesideARunningInstanceNothingIsFlashedAndTheSummarySaysWhy)
{
    Updater(Container(4, RawImage("1.08", 3, 0x40000)));
    Drives({{"0:0:0", "4", 0x40000, true}});
    // A running instance holds the lock of its title in the private runtime directory.
    const int held = ::open((dir_ / "runtime" / "yfs-updater.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const SProcessResult run = Console({"-y", "--json"});
    const SProcessResult plain = Console({"-y"});
    ::close(held);

    const std::string why = "another instance of this updater runs";
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "yfs-updater --console: " + why + "\noutcome: not run\n");
    const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.Out;
    EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << run.Out;
    EXPECT_EQ(summary.value("outcome", ""), "not run");
    EXPECT_EQ(summary.value("failure", nlohmann::json()), why);
    EXPECT_EQ(summary.value("exitCode", 0), 1);
    EXPECT_EQ(plain.ExitCode, 1);
    EXPECT_EQ(plain.Err, "yfs-updater --console: " + why + "\n");
    EXPECT_FALSE(Has(plain.Out, "start:")) << plain.Out;
    EXPECT_FALSE(fs::exists(FlashFile(0)));
}

// The safeguards of a run through the console process, for an MTK family (MTK3) and for CVT: the
// plan and the confirmation before anything changes, the revision read again after the flash,
// the update history, and the backup of the current firmware (which a CVT drive cannot give).
struct SGuardedFamily {
    const char* Name;
    std::string FlashType;
    std::string Family;  // as the plan names it
    std::string Verification;
};

void PrintTo(const SGuardedFamily& family, std::ostream* out)
{
    *out << family.Name;
}

class ConsoleRoadSafeguards : public ConsoleRoad, public ::testing::WithParamInterface<SGuardedFamily> {};

TEST_P(ConsoleRoadSafeguards, ConfirmationRevisionHistoryAndBackup)
{
    const SGuardedFamily& family = GetParam();
    const bool cvt = family.FlashType == "cvt";
    TBytes image = RawImage("1.08", 3, 0x40000);
    std::vector<std::string> file;
    if (cvt) {
        Updater(std::nullopt);
        WriteFile(dir_ / "new.cvt", BuildCvtFile("Philips CDD5301", image, 0x1234, 0x5678).Bytes);
        file.push_back((dir_ / "new.cvt").string());
    } else {
        image = CarriedImage(4, image);
        Updater(Container(4, image));
    }
    Drives({{"0:0:0", family.FlashType, 0x40000, false}});
    const TBytes oldFlash = ReadFile(app_ / "old0.bin");
    auto with = [&file](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), file.begin(), file.end());
        return arguments;
    };

    // No -y and no terminal: the plan, then exit 2 before anything changed.
    const SProcessResult unconfirmed = Console(with({}));
    EXPECT_EQ(unconfirmed.ExitCode, 2) << unconfirmed.Out << unconfirmed.Err;
    const std::string plan = "\nplan: drive 0: " + Model + "\nplan: revision 1.07 -> 1.08\nplan: flash type: " +
                             family.Family + "\nplan: verification: " + family.Verification + "\n";
    EXPECT_TRUE(Has(unconfirmed.Out, plan)) << unconfirmed.Out;
    EXPECT_EQ(unconfirmed.Err, "yfs-updater --console: no terminal to confirm the flash on (-y confirms it): nothing "
                               "was changed\n");
    EXPECT_FALSE(fs::exists(FlashFile(0)));
    EXPECT_TRUE(History().empty());

    // The backup: the drive's flash as it was, or for CVT a refusal, and then no flash either.
    const fs::path backup = dir_ / "backup.bin";
    const SProcessResult backedUp = Console(with({"-y", "--backup", backup.string()}));
    if (cvt) {
        EXPECT_EQ(backedUp.ExitCode, 1) << backedUp.Out << backedUp.Err;
        EXPECT_EQ(backedUp.Err, "yfs-updater --console: no backup, so no flash (nothing was changed): a CVT drive has "
                                "no command to read its flash: no backup can be taken\n");
        EXPECT_FALSE(fs::exists(backup));
        EXPECT_FALSE(fs::exists(FlashFile(0)));
        EXPECT_TRUE(History().empty());
        const SProcessResult flashed = Console(with({"-y"}));
        EXPECT_EQ(flashed.ExitCode, 0) << flashed.Out << flashed.Err;
    } else {
        EXPECT_EQ(backedUp.ExitCode, 0) << backedUp.Out << backedUp.Err;
        EXPECT_EQ(backedUp.Err, "");
        EXPECT_TRUE(Has(backedUp.Out, "\nbackup: 262144 bytes of the drive's flash written to " + backup.string() +
                                          "\n"))
            << backedUp.Out;
        EXPECT_EQ(ReadFile(backup), oldFlash);
        // Taken before the first change: before the tray and the writes.
        EXPECT_LT(backedUp.Out.find("\nbackup: "), backedUp.Out.find("\nlog: Updating\n"));
    }
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});

    // The second run finds the revision it brings, says so, and flashes again, with --json.
    const SProcessResult again = Console(with({"-y", "--json"}));
    EXPECT_EQ(again.ExitCode, 0) << again.Out << again.Err;
    EXPECT_TRUE(Has(again.Err, "\nplan: revision 1.08 -> 1.08 (the drive already reports this revision; it is flashed "
                               "again)\n"))
        << again.Err;
    EXPECT_TRUE(Has(again.Err, "\nconfirm: Flash drive 0 (" + Model + ") from 1.08 to 1.08? -> yes (-y)\n")) << again.Err;
    EXPECT_TRUE(Has(again.Err, "\nrevision: 1.08 -> 1.08\n")) << again.Err;
    const nlohmann::json summary = nlohmann::json::parse(again.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << again.Out;
    EXPECT_EQ(summary.value("revisionBefore", ""), "1.08");
    EXPECT_EQ(summary.value("revisionAfter", ""), "1.08");

    // One history line per run that wrote to the drive.
    const std::vector<nlohmann::json> history = History();
    ASSERT_EQ(history.size(), 2u);
    for (std::size_t i = 0; i < history.size(); ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& h = history[i];
        ASSERT_TRUE(h.is_object());
        EXPECT_EQ(h["updater"]["file"], (app_ / "yfs-updater").string());
        EXPECT_TRUE(h["updater"]["version"].get<std::string>().starts_with("yfs-updater v5.04f ")) << h;
        EXPECT_EQ(h["updater"].value("release", ""), PROJECT_VERSION_TEXT) << h;
        EXPECT_EQ(h["drive"]["model"], Model);
        EXPECT_EQ(h["drive"]["revisionBefore"], i == 0 ? "1.07" : "1.08");
        EXPECT_EQ(h["firmware"]["revision"], "1.08");
        EXPECT_EQ(h["firmware"]["family"], cvt ? "CVT" : "MTK3 Type");
        EXPECT_EQ(h["outcome"], "complete");
        EXPECT_EQ(h["verified"], !cvt);
        EXPECT_EQ(h["revisionAfter"], "1.08");
        EXPECT_EQ(h["time"].get<std::string>().size(), 20u) << h;
    }

    // yfs-tool history, beside nothing: the same two runs.
    const SProcessResult listed = RunProcess({YFS_TOOL_PATH, "history"});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
    std::vector<std::string> lines;
    std::istringstream text(listed.Out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << listed.Out;
    const std::string family_ = cvt ? "CVT" : "MTK3 Type";
    EXPECT_TRUE(Has(lines[0], "  " + Model + "  1.07 -> 1.08 (firmware 1.08, " + family_ + ")  complete" +
                                  (cvt ? "" : ", verified") + "  " + (app_ / "yfs-updater").string() + " yfs-updater v5.04f "))
        << lines[0];
    EXPECT_TRUE(Has(lines[1], "  1.08 -> 1.08 (")) << lines[1];
    const SProcessResult json = RunProcess({YFS_TOOL_PATH, "history", "--json"});
    EXPECT_EQ(json.ExitCode, 0) << json.Err;
    const nlohmann::json array = nlohmann::json::parse(json.Out, nullptr, false);
    EXPECT_EQ(array, nlohmann::json(history));
}

const SGuardedFamily GuardedFamilies[] = {
    {"MTK3", "4", "MTK3 Type", "the flash read back and compared byte for byte"},
    {"CVT", "cvt", "CVT", "none (a CVT image is not verified)"},
};

INSTANTIATE_TEST_SUITE_P(MtkAndCvt, ConsoleRoadSafeguards, ::testing::ValuesIn(GuardedFamilies),
                         [](const ::testing::TestParamInfo<SGuardedFamily>& row) { return std::string(row.param.Name); });

// A history that cannot be written is a warning: the flash goes on and the run is a success.
TEST_F(ConsoleRoad, AHistoryThatCannotBeWrittenIsAWarning)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    Drives({{"0:0:0", "4", 0x40000, true}});
    std::ofstream(dir_ / "state") << "a file where the folder would be";
    const SProcessResult run = Console({"-y"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(run.Err.starts_with("yfs-updater --console: warning: the update history could not be written (cannot "
                                    "create the folder " + (dir_ / "state").string()))
        << run.Err;
    EXPECT_TRUE(run.Out.ends_with("\nrevision: 1.07 -> 1.08\noutcome: complete\n")) << run.Out;
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});
}

// yfs-tool drive N read-flash: the flash from address 0 with the verification's read command, in
// a file replaced in one step; a drive that refuses the read leaves the file as it was.
TEST_F(ConsoleRoad, ToolReadsTheFlashIntoAFile)
{
    Drives({{"0:0:0", "4", 0x40000, false}, {"0:1:0", "", 0}});
    const TBytes oldFlash = ReadFile(app_ / "old0.bin");
    const fs::path out = dir_ / "flash.bin";
    const SProcessResult read = RunProcess({(app_ / "yfs-tool").string(), "drive", "0", "read-flash", "-o", out.string(),
                                            "--length", "0x1FF01"});
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out, "read-flash: 130817 bytes written to " + out.string() + ", described in " + out.string() +
                            ".json\n");
    EXPECT_EQ(ReadFile(out), TBytes(oldFlash.begin(), oldFlash.begin() + 0x1FF01));
    // The description: the drive's identity and the bytes' length; the tool knows no flash type.
    nlohmann::json description = nlohmann::json::parse(ReadText(out.string() + ".json"), nullptr, false);
    ASSERT_TRUE(description.is_object());
    description.erase("time");
    description.erase("sha256");
    EXPECT_EQ(description, nlohmann::json({{"model", Model},
                                           {"revision", "1.07"},
                                           {"hardwareId", "A3"},
                                           {"flashType", nullptr},
                                           {"length", 0x1FF01}}));

    WriteFile(out, {1, 2, 3});
    const SProcessResult refused = RunProcess({(app_ / "yfs-tool").string(), "drive", "1", "read-flash", "-o",
                                               out.string(), "--length", "4096"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "yfs-tool drive: read-flash: the drive refused the read of bank 0 at offset 0000h (sense "
                           "5/24/00); " + out.string() + " not written\n");
    EXPECT_EQ(ReadFile(out), (TBytes{1, 2, 3}));
    for (const char* length : {"0", "-5", "12x", ""}) {
        const SProcessResult bad = RunProcess({(app_ / "yfs-tool").string(), "drive", "0", "read-flash", "-o",
                                               out.string(), "--length", length});
        EXPECT_EQ(bad.ExitCode, 2) << length;
    }
}

// Only a verification, or the drive reporting the firmware's revision afterwards, makes a flash a
// success. Without a verification, a drive that reports its old revision, another one or none
// after "All Complete!" leaves the update unconfirmed: a warning, exit 1, and "unconfirmed" in
// the summary, the history and one line of the log.
TEST_F(ConsoleRoad, OnlyAVerificationOrTheNewRevisionConfirmsTheFlash)
{
    struct SCase {
        const char* What;
        bool Verify;
        std::string RevisionAfter;  // what the drive reports once its new firmware started
        int ExitCode;
        std::string Outcome;
        std::string Warning;  // on standard error and in the log; empty: none
    };
    const SCase cases[] = {
        {"unverified, the new revision", false, "1.08", 0, "complete", ""},
        {"unverified, the old revision", false, "1.07", 1, "unconfirmed",
         "the drive still reports revision 1.07 after the flash, not 1.08, and the flash was not verified"},
        {"unverified, another revision", false, "2.00", 1, "unconfirmed",
         "the drive reports revision 2.00 after the flash, not 1.08, and the flash was not verified"},
        {"verified, another revision", true, "2.00", 0, "complete", ""},
        {"verified, the old revision", true, "1.07", 0, "complete",
         "the drive still reports revision 1.07 after the flash, not 1.08 (the flash was verified: restart the "
         "computer and look again)"},
    };
    const TBytes image = CarriedImage(4, RawImage("1.08", 3, 0x40000));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        Updater(Container(4, image), c.Verify ? UpdaterSettings
                                              : "[Main]\r\nUpdater=1\r\n[Other settings]\r\nCheckSum=1\r\n"
                                                "HardwareID=1\r\nModelName=1\r\nVerify=0\r\n");
        SDrive drive{"0:0:0", "4", 0x40000, true};
        drive.Keys = {"revision-after-flash=" + c.RevisionAfter};
        Drives({drive});
        fs::remove_all(dir_ / "state");
        const SProcessResult run = Console({"-y", "--json"});
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_TRUE(Has(run.Err, "\nlog: All Complete!\n")) << run.Err;
        const std::string warning = "yfs-updater --console: warning: " + c.Warning + "\n";
        EXPECT_EQ(Has(run.Err, warning), !c.Warning.empty()) << run.Err;
        // The window's log says it in one line when the flash stays unconfirmed.
        EXPECT_EQ(Has(run.Err, "\nlog: " + c.Warning + "\n"), c.Outcome == "unconfirmed") << run.Err;
        const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << run.Out;
        EXPECT_EQ(summary.value("outcome", ""), c.Outcome);
        EXPECT_EQ(summary.value("exitCode", -1), c.ExitCode);
        EXPECT_EQ(summary.value("verified", !c.Verify), c.Verify);
        EXPECT_EQ(summary.value("revisionAfter", ""), c.RevisionAfter);
        EXPECT_EQ(summary.value("failure", nlohmann::json()),
                  c.Outcome == "unconfirmed" ? nlohmann::json(c.Warning) : nlohmann::json());
        const std::vector<nlohmann::json> history = History();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].value("outcome", ""), c.Outcome);
        EXPECT_EQ(history[0].value("revisionAfter", ""), c.RevisionAfter);
    }
}

// A flash that the second Ctrl-C stops is in the history before the program ends.
TEST_F(ConsoleRoad, AFlashStoppedByTheSecondCtrlCIsInTheHistory)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    SDrive drive{"0:0:0", "4", 0x40000, true};
    drive.Signals = {"5A.A0:2:INT", "5A.A0:5:INT"};
    Drives({drive});
    ProviderTrace();
    const SProcessResult run = Console({"-y"});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    const std::vector<nlohmann::json> history = History();
    ASSERT_EQ(history.size(), 1u);
    const nlohmann::json& h = history[0];
    EXPECT_EQ(h.value("outcome", ""), "interrupted during the flash");
    EXPECT_EQ(h.value("verified", true), false);
    EXPECT_EQ(h["drive"].value("model", ""), Model);
    EXPECT_EQ(h["drive"].value("revisionBefore", ""), "1.07");
    EXPECT_EQ(h["firmware"].value("revision", ""), "1.08");
    EXPECT_EQ(h.value("revisionAfter", "-"), "");
    // Nothing more went to the drive after the commit the second Ctrl-C came with: the history
    // took the model from what the run already knew.
    const std::vector<std::string> received = ProviderCommands();
    const auto commit = std::find_if(received.rbegin(), received.rend(),
                                     [](const std::string& cdb) { return cdb.starts_with("5A "); });
    ASSERT_NE(commit, received.rend());
    EXPECT_TRUE(std::none_of(received.rbegin(), commit, [](const std::string& cdb) { return cdb.starts_with("12 "); }));
}

// A drive's texts reach the terminal with every control character escaped, the C1 controls (as
// UTF-8 or as raw bytes) and malformed UTF-8 too; paths print as the system writes them, a
// backslash in a folder's name included.
TEST_F(ConsoleRoad, DriveTextsAreEscapedAndPathsPrintAsTheSystemWritesThem)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    SDrive other{"0:0:0", "", 0};
    other.Keys = {"product=DVD\xC2\x9B" "2J\x9B" "K\xE2(DVR"};
    Drives({other, {"0:1:0", "4", 0x40000, true}});
    const fs::path odd = dir_ / "odd\\folder";
    fs::copy(app_, odd, fs::copy_options::recursive);

    const SProcessResult drives = RunProcess({(odd / "yfs-tool").string(), "drives"});
    EXPECT_EQ(drives.ExitCode, 0) << drives.Err;
    EXPECT_TRUE(Has(drives.Out, "0: model=\"PIONEER DVD\\xC2\\x9B2J\\x9BK\\xE2(DVR  \"")) << drives.Out;
    EXPECT_TRUE(Has(drives.Out, " provider=WNASPI32.DLL " + (odd / "WNASPI32.DLL").string() + " ")) << drives.Out;
    EXPECT_EQ(drives.Out.find('\x9B'), std::string::npos);

    const std::string backup = (odd / "backup.bin").string();
    const SProcessResult run =
        RunProcess({"/usr/bin/env", std::string("LD_PRELOAD=") + INSTANT_SLEEP_PATH,
                    "ASAN_OPTIONS=verify_asan_link_order=0", (odd / "yfs-updater").string(), "--console", "-y",
                    "--backup", backup});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_TRUE(Has(run.Out, "\nplan: backup of the current firmware to " + backup + "\n")) << run.Out;
    EXPECT_TRUE(Has(run.Out, "\nbackup: 262144 bytes of the drive's flash written to " + backup + "\n")) << run.Out;

    const SProcessResult history = RunProcess({YFS_TOOL_PATH, "history"});
    EXPECT_EQ(history.ExitCode, 0) << history.Err;
    EXPECT_TRUE(Has(history.Out, "  " + (odd / "yfs-updater").string() + " yfs-updater ")) << history.Out;
}

// Whether process `pid` holds a flock on the file `path`, as /proc/locks tells (read only, so the
// look never takes the lock from the process).
bool HoldsFlock(int pid, const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    for (std::string line; std::getline(locks, line);)
        if (Has(line, "FLOCK") && Has(line, " " + std::to_string(pid) + " ") && Has(line, inode)) return true;
    return false;
}

// Every program takes the one lock of the drives before its first drive command, whatever its
// title: while an update holds it (here held at the opening of its command trace, a FIFO, which
// comes after the locks and before the first command), yfs-tool and an updater of another title
// refuse, and the drive receives no command of theirs.
TEST_F(ConsoleRoad, WhileAnUpdateHoldsTheDrivesNoOtherProgramSendsThemACommand)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    Drives({{"0:0:0", "4", 0x40000, true}});
    ProviderTrace();
    fs::copy_file(app_ / "yfs-updater", app_ / "other-updater");
    const fs::path fifo = dir_ / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    SProcessResult update;
    std::atomic<bool> ended{false};
    std::thread running([&] {
        update = Console({"-y", "--trace", fifo.string()});
        ended = true;
    });
    // Reads the trace until the updater has ended, whatever the test found meanwhile.
    std::string trace;
    auto readTheTraceToTheEnd = [&] {
        while (!ended) {
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            char buffer[4096];
            for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
                if (got > 0) trace.append(buffer, static_cast<std::size_t>(got));
                if (got < 0 && ended) break;
                if (got < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (fd >= 0) ::close(fd);
        }
        running.join();
    };
    // Once the updater holds the lock of the drives it waits at its trace for a reader.
    const fs::path lock = dir_ / "runtime" / "yfs drives in use.busy";
    bool held = false;
    for (int wait = 0; wait < 4000 && !held && !ended; ++wait) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") == std::string::npos && HoldsFlock(std::stoi(name), lock)) {
                held = true;
                break;
            }
        }
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!held) {
        readTheTraceToTheEnd();
        FAIL() << "the updater never took the lock of the drives: " << update.Err;
    }

    const std::string refused = "the drives are in use by another yfs-updater or yfs-tool (an update may be running): "
                                "nothing was sent to any drive; try again when it has ended\n";
    const SProcessResult drives = RunProcess({(app_ / "yfs-tool").string(), "drives"});
    EXPECT_EQ(drives.ExitCode, 1);
    EXPECT_EQ(drives.Err, "yfs-tool drives: " + refused);
    const SProcessResult status = RunProcess({(app_ / "yfs-tool").string(), "drive", "0", "status"});
    EXPECT_EQ(status.ExitCode, 1);
    EXPECT_EQ(status.Err, "yfs-tool drive: " + refused);
    const SProcessResult other =
        RunProcess({"/usr/bin/env", std::string("LD_PRELOAD=") + INSTANT_SLEEP_PATH,
                    "ASAN_OPTIONS=verify_asan_link_order=0", (app_ / "other-updater").string(), "--console", "-y"});
    EXPECT_EQ(other.ExitCode, 1);
    EXPECT_TRUE(other.Err.starts_with("other-updater: " + refused)) << other.Err;
    EXPECT_TRUE(ProviderCommands().empty());

    // The update goes on once its trace is read, and flashes.
    readTheTraceToTheEnd();
    EXPECT_EQ(update.ExitCode, 0) << update.Out << update.Err;
    EXPECT_TRUE(trace.starts_with("12 ")) << trace;
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});
}

// The command trace is made only once the updater holds its locks (a refused second start leaves
// the running one's trace as it is), and never through a link at its path.
TEST_F(ConsoleRoad, TheTraceIsMadeAfterTheLockAndNeverThroughALink)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    Drives({{"0:0:0", "4", 0x40000, true}});
    const fs::path trace = dir_ / "trace.txt";
    std::ofstream(trace) << "the running update's trace\n";
    const int held = ::open((dir_ / "runtime" / "yfs-updater.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const SProcessResult second = Console({"-y", "--trace", trace.string()});
    ::close(held);
    EXPECT_EQ(second.ExitCode, 1) << second.Err;
    std::ifstream kept(trace);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
              "the running update's trace\n");

    const fs::path elsewhere = dir_ / "elsewhere.txt";
    std::ofstream(elsewhere) << "someone else's file\n";
    const fs::path link = dir_ / "linked-trace.txt";
    fs::create_symlink(elsewhere, link);
    const SProcessResult linked = Console({"-y", "--trace", link.string()});
    EXPECT_EQ(linked.ExitCode, 1);
    EXPECT_EQ(linked.Err, "yfs-updater --console: cannot write the command trace \"" + link.string() +
                              "\": it is a symbolic link\n");
    std::ifstream other(elsewhere);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(other)), std::istreambuf_iterator<char>()),
              "someone else's file\n");
    EXPECT_FALSE(fs::exists(FlashFile(0)));
}

// The history is written only into a regular file at its path: a FIFO there (without a reader,
// which would hold the run for ever) or a link is a warning, and nothing is written elsewhere.
TEST_F(ConsoleRoad, TheHistoryIsWrittenOnlyIntoARegularFile)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    const fs::path folder = dir_ / "state" / "yfs-updater";
    const fs::path history = folder / "history.jsonl";
    const fs::path elsewhere = dir_ / "elsewhere.jsonl";
    struct SCase {
        const char* What;
        std::function<void()> Place;
        std::string Why;
    };
    const SCase cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0); }, "it is a FIFO"},
        {"a link to a file", [&] { std::ofstream(elsewhere) << "kept\n"; fs::create_symlink(elsewhere, history); },
         "it is a symbolic link"},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere, history); }, "it is a symbolic link"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove_all(dir_ / "state");
        fs::remove(elsewhere);
        fs::create_directories(folder);
        c.Place();
        Drives({{"0:0:0", "4", 0x40000, true}});
        const SProcessResult run = Console({"-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Err, "yfs-updater --console: warning: the update history could not be written (cannot open " +
                               history.string() + ": " + c.Why + ")\n");
        EXPECT_TRUE(run.Out.ends_with("\noutcome: complete\n")) << run.Out;
        if (fs::exists(elsewhere)) {
            std::ifstream kept(elsewhere);
            EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "kept\n");
        }
    }
    EXPECT_FALSE(fs::exists(elsewhere));
}

// --restore, the way back: every family with a read command takes an update with --backup, then
// the restore of that backup, through the same run. The drive then reports the old revision, its
// flash equals the backup over every byte the family's writes carry, and the history holds both
// runs, the second marked as a restore naming the backup.
class ConsoleRoadRestore : public ConsoleRoad, public ::testing::WithParamInterface<SFamily> {};

std::vector<SFamily> FamiliesWithAReadCommand()
{
    std::vector<SFamily> families;
    for (const SFamily& family : test::Families())
        if (!test::IsCvt(family) && family.Type != AtapiAli) families.push_back(family);
    return families;
}

// The bytes of the flash the family's writes carry: the MTK write command takes 65 534 bytes at
// most, so the banks of types 1, 3, 4 and 5 leave the last two bytes of every 64 KiB behind.
bool WrittenByTheFamily(const SFamily& family, std::size_t at)
{
    return !ShortBanks(family.Type) || at % 0x10000 < 65534;
}

TEST_P(ConsoleRoadRestore, UpdateWithABackupThenRestoreIt)
{
    const SFamily& family = GetParam();
    const std::string familyName(AtapiFlashTypeName(family.Type));
    const std::uint32_t size = FlashBytes(family);
    Updater(Container(family.Type, CarriedImage(family.Type, RawImage("1.08", 3, size))));
    Drives({{"0:0:0", family.SimType, size, family.ChecksumPage}});
    const TBytes oldFlash = ReadFile(app_ / "old0.bin");
    const fs::path backup = dir_ / "b.bin";

    const SProcessResult update = Console({"-y", "--backup", backup.string()});
    ASSERT_EQ(update.ExitCode, 0) << update.Out << update.Err;
    EXPECT_TRUE(Has(update.Out, "\nbackup: described in " + backup.string() + ".json\n")) << update.Out;
    ASSERT_EQ(ReadFile(backup), oldFlash);
    ASSERT_EQ(Revisions(), std::vector<std::string>{"1.08"});
    // The description: the drive as it was, the family, and the bytes' length and digest.
    nlohmann::json description = nlohmann::json::parse(ReadText(dir_ / "b.bin.json"), nullptr, false);
    ASSERT_TRUE(description.is_object()) << ReadText(dir_ / "b.bin.json");
    const std::string digest = description.value("sha256", "");
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
    EXPECT_EQ(description.value("time", "").size(), 20u);
    description.erase("sha256");
    description.erase("time");
    EXPECT_EQ(description, nlohmann::json({{"model", Model},
                                           {"revision", "1.07"},
                                           {"hardwareId", "A3"},
                                           {"flashType", familyName},
                                           {"length", size}}));

    // The plan says what cannot be written back (the drive keeps its reserved range); without -y
    // and a terminal nothing changes.
    std::size_t notCarried = 0;
    std::size_t notCarriedNonZero = 0;
    for (std::size_t i = 0; i < oldFlash.size(); ++i)
        if (!WrittenByTheFamily(family, i) && (i < ReservedAt || i >= ReservedAt + ReservedLength)) {
            ++notCarried;
            if (oldFlash[i] != 0) ++notCarriedNonZero;
        }
    const std::string notWrittenBack =
        notCarried == 0 ? "plan: every byte of the backup is written back\n"
                        : "plan: " + std::to_string(notCarried) + " bytes of the backup are not written back: the " +
                              familyName + " write commands do not carry them (" + std::to_string(notCarriedNonZero) +
                              " of them not zero)\n";
    const std::string plan = "\nplan: restore drive 0 (" + Model + ") from 1.08 to 1.07 (backup " + backup.string() +
                             ")\nplan: flash type: " + familyName + "\nplan: verification: " +
                             (family.ChecksumPage ? "the drive's checksum page compared with the firmware's checksum"
                                                  : "the flash read back and compared byte for byte") +
                             "\n" + notWrittenBack +
                             "plan: the reserved blocks (768 bytes) keep what the drive holds there, as in an update\n";
    const SProcessResult unconfirmed = Console({"--restore", backup.string()});
    EXPECT_EQ(unconfirmed.ExitCode, 2) << unconfirmed.Out << unconfirmed.Err;
    EXPECT_TRUE(Has(unconfirmed.Out, plan)) << unconfirmed.Out;
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.08"});

    const SProcessResult restore = Console({"-y", "--restore", backup.string(), "--json"});
    ASSERT_EQ(restore.ExitCode, 0) << restore.Out << restore.Err;
    EXPECT_TRUE(Has(restore.Err, plan)) << restore.Err;
    EXPECT_TRUE(Has(restore.Err, "\nconfirm: Restore drive 0 (" + Model + ") from 1.08 to 1.07 (backup " +
                                     backup.string() + ")? -> yes (-y)\n"))
        << restore.Err;
    EXPECT_TRUE(Has(restore.Err, "\nrevision: 1.08 -> 1.07\n")) << restore.Err;
    const nlohmann::json summary = nlohmann::json::parse(restore.Out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << restore.Out;
    EXPECT_EQ(summary.value("outcome", ""), "complete");
    EXPECT_EQ(summary.value("verified", false), true);
    EXPECT_EQ(summary.value("revisionBefore", ""), "1.08");
    EXPECT_EQ(summary.value("revisionAfter", ""), "1.07");
    EXPECT_EQ(summary.value("restore", nlohmann::json()),
              nlohmann::json({{"backup", backup.string()}, {"revision", "1.07"}}));
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.07"});

    const TBytes flash = ReadFile(FlashFile(0));
    ASSERT_EQ(flash.size(), oldFlash.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < flash.size(); ++i)
        if (WrittenByTheFamily(family, i) && flash[i] != oldFlash[i]) ++differing;
    EXPECT_EQ(differing, 0u);

    const std::vector<nlohmann::json> history = History();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_FALSE(history[0].contains("restore")) << history[0];
    EXPECT_EQ(history[0]["firmware"]["revision"], "1.08");
    nlohmann::json restored = history[1];  // a member missing reads as null
    EXPECT_EQ(restored["restore"], nlohmann::json({{"backup", backup.string()}})) << restored;
    EXPECT_EQ(restored["drive"]["revisionBefore"], "1.08");
    EXPECT_EQ(restored["firmware"]["revision"], "1.07");
    EXPECT_EQ(restored["firmware"]["family"], familyName);
    EXPECT_EQ(restored["outcome"], "complete");
    EXPECT_EQ(restored["verified"], true);
    EXPECT_EQ(restored["revisionAfter"], "1.07");
    const SProcessResult listed = RunProcess({YFS_TOOL_PATH, "history"});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Err;
    EXPECT_TRUE(Has(listed.Out, "  " + Model + "  1.08 -> 1.07 (restore of backup " + backup.string() +
                                    ": firmware 1.07, " + familyName + ")  complete, verified  "))
        << listed.Out;
}

INSTANTIATE_TEST_SUITE_P(EveryFamilyWithAReadCommand, ConsoleRoadRestore,
                         ::testing::ValuesIn(FamiliesWithAReadCommand()),
                         [](const ::testing::TestParamInfo<SFamily>& row) { return std::string(row.param.Name); });

// Every backup a restore refuses, through the process: the reason on standard error and in the
// JSON, exit 1, and the drive's flash untouched. A file that cannot be a backup is refused before
// any drive is used (no trace is made); the others once start-up has found the drive,
// before the run's first command (the trace holds no command of the run: no read, no tray, no
// write).
TEST_F(ConsoleRoad, RestoreRefusesEveryBackupThatDoesNotBelongToTheDrive)
{
    Updater(Container(4, CarriedImage(4, RawImage("1.08", 3, 0x40000))));
    Drives({{"0:0:0", "4", 0x40000, false}});
    // A backup of the drive as yfs-tool reads it: described, without the flash type.
    const fs::path good = dir_ / "good.bin";
    const SProcessResult read = RunProcess(
        {(app_ / "yfs-tool").string(), "drive", "0", "read-flash", "-o", good.string(), "--length", "0x40000"});
    ASSERT_EQ(read.ExitCode, 0) << read.Err;
    EXPECT_EQ(read.Out, "read-flash: 262144 bytes written to " + good.string() + ", described in " + good.string() +
                            ".json\n");
    const TBytes goodBytes = ReadFile(good);
    const std::string goodDescription = ReadText(dir_ / "good.bin.json");
    ASSERT_EQ(nlohmann::json::parse(goodDescription, nullptr, false).value("flashType", nlohmann::json(0)), nullptr)
        << goodDescription;

    auto image = [](const std::string& model, const std::string& hardwareId) {
        SIdentityImageRecipe recipe;
        recipe.Size = 0x40000;
        recipe.Model = model;
        recipe.Revision = "1.07";
        recipe.VendorInfo = "050728";
        recipe.HardwareIdBlockId = hardwareId;
        return MakeIdentityImage(recipe);
    };
    auto described = [&](const std::string& key, const std::string& value) {
        nlohmann::ordered_json text = nlohmann::ordered_json::parse(goodDescription);
        text[key] = value;
        return text.dump(2);
    };
    const std::string otherModel = "YOVA    CD-RW YC-5232   ";
    const std::string drive = "the drive \"" + Model + "\" with hardware ID \"A3\"";
    struct Case {
        const char* What;
        std::optional<TBytes> Bytes;     // none: no file
        std::optional<std::string> Description;
        std::string Refusal;             // PATH: the backup's path
        bool BeforeAnyDrive;
    };
    TBytes changed = goodBytes;
    changed[0x12345] ^= 0x01;
    TBytes longer = goodBytes;
    longer.resize(0x50000);
    const Case cases[] = {
        {"another model", image(otherModel, "A3"), std::nullopt,
         "the backup holds firmware for \"" + otherModel + "\" with hardware ID \"A3\", not for " + drive, false},
        {"another hardware ID", image(Model, "B7"), std::nullopt,
         "the backup holds firmware for \"" + Model + "\" with hardware ID \"B7\", not for " + drive, false},
        {"no firmware", TBytes(0x40000, 0xFF), std::nullopt,
         "the backup holds no firmware identity (no INQUIRY data): it is not a firmware of " + drive, false},
        {"cut", TBytes(goodBytes.begin(), goodBytes.begin() + 0x30000), std::nullopt,
         "the backup holds 196608 bytes, but the MTK3 Type writes of this updater take 262142 bytes from it: bank 3 "
         "is not whole (a cut file, or one read with a shorter --length)",
         false},
        {"longer than the flash this updater writes", longer, std::nullopt,
         "the backup holds 327680 bytes, more than the 262144 bytes of flash this updater writes: the bytes past "
         "them could not be written back",
         false},
        {"described as another drive", goodBytes, described("model", otherModel),
         "the backup's description says it was read from \"" + otherModel + "\" with hardware ID \"A3\", not from " +
             drive,
         false},
        {"described as another flash type", goodBytes, described("flashType", "MTK6 Type"),
         "the backup's description says it was read from a drive of \"MTK6 Type\", and this updater flashes \"MTK3 "
         "Type\"",
         false},
        {"not there", std::nullopt, std::nullopt, "the backup PATH is not there", true},
        {"description damaged", goodBytes, std::string("{\"model\": "),
         "the description of the backup, PATH.json, is damaged: it is not a JSON object", true},
        {"a byte changed", changed, goodDescription,
         "the bytes of the backup PATH are not those its description PATH.json names (their SHA-256 differs): the "
         "file was changed or damaged",
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const fs::path path = dir_ / ("backup" + std::to_string(n++) + ".bin");
        if (c.Bytes) WriteFile(path, *c.Bytes);
        if (c.Description) std::ofstream(path.string() + ".json", std::ios::binary) << *c.Description;
        std::string refusal = c.Refusal;
        for (std::size_t at; (at = refusal.find("PATH")) != std::string::npos;) refusal.replace(at, 4, path.string());

        const fs::path trace = dir_ / "trace.txt";
        fs::remove(trace);
        const SProcessResult run = Console({"-y", "--json", "--trace", trace.string(), "--restore", path.string()});
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        EXPECT_TRUE(Has(run.Err, "yfs-updater --console: cannot restore: " + refusal + "\n")) << run.Err;
        const nlohmann::json summary = nlohmann::json::parse(run.Out, nullptr, false);
        ASSERT_TRUE(summary.is_object()) << run.Out;
        EXPECT_EQ(summary.value("outcome", ""), "refused before the flash");
        EXPECT_EQ(summary.value("failure", nlohmann::json()), refusal);
        EXPECT_EQ(summary.value("exitCode", 0), 1);
        EXPECT_EQ(summary.value("restore", nlohmann::json::object()).value("backup", ""), path.string());
        EXPECT_FALSE(fs::exists(FlashFile(0))) << "the drive was written";
        const std::vector<std::string> commands = Lines(trace);
        if (c.BeforeAnyDrive) {
            // The trace is made once the locks are held, before the first drive command: a
            // backup refused before that leaves no trace file.
            EXPECT_FALSE(fs::exists(trace));
            EXPECT_TRUE(commands.empty()) << commands.front();
        }
        for (const std::string& line : commands)
            for (const char* changing : {"5A 00 38 59 4F A", "5A 00 38 59 4F 11", "1B ", "3B "})
                EXPECT_FALSE(line.starts_with(changing)) << line;
        EXPECT_FALSE(Has(run.Err, "\nstart: ")) << run.Err;
    }
    EXPECT_EQ(Revisions(), std::vector<std::string>{"1.07"});

    // A folder, and a file longer than any flash the read command reaches (16 MiB).
    fs::create_directory(dir_ / "folder.bin");
    fs::path huge = dir_ / "huge.bin";
    std::ofstream(huge).close();
    fs::resize_file(huge, 0x1000001);
    for (const auto& [path, refusal] :
         {std::pair{dir_ / "folder.bin", std::string("is not a regular file")},
          std::pair{huge, std::string("holds 16777217 bytes, more than the 16777216 bytes of flash it could have been "
                                      "read from")}}) {
        const SProcessResult run = Console({"-y", "--restore", path.string()});
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        EXPECT_EQ(run.Err, "yfs-updater --console: cannot restore: the backup " + path.string() + " " + refusal + "\n");
        EXPECT_EQ(run.Out, "") << "a drive was looked for";
    }
    // A bare file, without its description, is a backup too: its firmware identity is checked.
    fs::remove(dir_ / "good.bin.json");
    const SProcessResult bare = Console({"-y", "--restore", good.string()});
    EXPECT_EQ(bare.ExitCode, 0) << bare.Out << bare.Err;
    EXPECT_TRUE(Has(bare.Out, "\nrestore: backup " + good.string() + ", 262144 bytes (no description beside it)\n"))
        << bare.Out;
    EXPECT_TRUE(bare.Out.ends_with("\nrevision: 1.07 -> 1.07\noutcome: complete\n")) << bare.Out;
    EXPECT_TRUE(fs::exists(FlashFile(0)));
    fs::remove(FlashFile(0));

    // --backup onto the backup being restored would replace it before it is written back.
    const SProcessResult same = Console({"-y", "--restore", good.string(), "--backup", good.string()});
    EXPECT_EQ(same.ExitCode, 2) << same.Err;
    EXPECT_EQ(ReadFile(good), goodBytes);

    // Families without a read command have no backup to restore: ALI, and CVT (a file-mode run).
    Updater(Container(2, CarriedImage(2, RawImage("1.08", 3, 0x40000))));
    Drives({{"0:0:0", "2", 0x40000, true}});
    const SProcessResult ali = Console({"-y", "--restore", good.string()});
    EXPECT_EQ(ali.ExitCode, 1) << ali.Err;
    EXPECT_EQ(ali.Err, "yfs-updater --console: cannot restore: an ALI drive has no command to read its flash: no "
                       "backup can be taken\n");
    EXPECT_FALSE(fs::exists(FlashFile(0)));
    Updater(std::nullopt);
    WriteFile(dir_ / "new.cvt", BuildCvtFile("Philips CDD5301", RawImage("1.08", 3, 0x40000), 0x1234, 0x5678).Bytes);
    Drives({{"0:0:0", "cvt", 0x40000, false}});
    const SProcessResult cvt = Console({"-y", "--restore", good.string(), (dir_ / "new.cvt").string()});
    EXPECT_EQ(cvt.ExitCode, 1) << cvt.Err;
    EXPECT_EQ(cvt.Err, "yfs-updater --console: cannot restore: a CVT drive has no command to read its flash: no "
                       "backup can be taken\n");
    EXPECT_FALSE(fs::exists(FlashFile(0)));
}

}  // namespace
}  // namespace yfs
