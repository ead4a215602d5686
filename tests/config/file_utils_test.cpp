// SPDX-License-Identifier: MIT
#include "config/file_utils.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/temp_directory.h"

namespace yfs {
namespace {

class FileUtils : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::string Text(const char* name) const
    {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The names in the folder, to see that no temporary file was left.
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    test::TTempDirectory temp_;
    const std::filesystem::path dir_ = temp_.Root();
};

TEST_F(FileUtils, LengthOfMissingEmptyDirectoryAndFile)
{
    EXPECT_EQ(GetFileLength(Path("missing")), 0u);
    std::ofstream(Path("empty")).close();
    EXPECT_EQ(GetFileLength(Path("empty")), 0u);
    EXPECT_EQ(GetFileLength(dir_.string()), 0u);
    std::ofstream(Path("five"), std::ios::binary) << "12345";
    EXPECT_EQ(GetFileLength(Path("five")), 5u);
}

TEST_F(FileUtils, WriteTextFileWritesCrLfLines)
{
    EXPECT_EQ(WriteTextFile(Path("t"), {"a", "bc"}), 7u);
    std::uint8_t bytes[16] = {};
    ASSERT_TRUE(ReadFileBinary(Path("t"), sizeof bytes, bytes));  // a short read still succeeds
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 7), "a\r\nbc\r\n");
    EXPECT_EQ(GetFileLength(Path("t")), 7u);
}

TEST_F(FileUtils, FailuresAreResults)
{
    std::uint8_t byte = 0;
    EXPECT_FALSE(ReadFileBinary(Path("missing"), 1, &byte));
    EXPECT_FALSE(ReadFileBinary(dir_.string(), 1, &byte));
    EXPECT_FALSE(WriteFileBinary(Path("no/such/dir/file"), &byte, 1));
    EXPECT_EQ(WriteTextFile(Path("no/such/dir/file"), {"x"}), 0u);
#if !defined(_WIN32)
    // A write that cannot reach the device is a failure, not a success.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_FALSE(WriteFileBinary("/dev/full", &byte, 1));
    }
#endif
}

// Every byte as it is on disk, on every system: CR LF stays CR LF, a lone CR and LF stay, and the
// byte 1Ah (the end of a text file to Windows' text mode) ends nothing.
TEST_F(FileUtils, ReadsAreBinary)
{
    const std::vector<std::uint8_t> bytes = {'Y', 'F', 'S', '3', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x0D, 0xFF, 0x0A};
    std::ofstream(Path("image"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(GetFileLength(Path("image")), bytes.size());
    const SReadFileResult whole = ReadRegularFile(Path("image"), 100);
    EXPECT_EQ(whole.Failure, EReadFileFailure::None);
    EXPECT_EQ(whole.Bytes, bytes);
    std::vector<std::uint8_t> read(bytes.size(), 0x55);
    ASSERT_TRUE(ReadFileBinary(Path("image"), read.size(), read.data()));
    EXPECT_EQ(read, bytes);
}

// Writing over an existing file replaces it in one step (a plain rename refuses an existing
// target on Windows), bytes as given, and leaves no temporary file.
TEST_F(FileUtils, AtomicWriteReplacesAnExistingFileByteForByte)
{
    std::ofstream(Path("settings.ini"), std::ios::binary) << "the old text, longer than the new one";
    const std::vector<std::uint8_t> bytes = {'n', 0x0A, 'e', 0x0D, 0x0A, 0x1A, 'w'};
    EXPECT_EQ(WriteFileAtomically(Path("settings.ini"), bytes, 0644), "");
    EXPECT_EQ(Text("settings.ini"), std::string("n\ne\r\n\x1Aw"));
    EXPECT_TRUE(WriteFileBinary(Path("settings.ini"), bytes.data(), 2));
    EXPECT_EQ(Text("settings.ini"), "n\n");
    EXPECT_EQ(WriteTextFile(Path("settings.ini"), {"[Main]", "Updater=1"}), 19u);
    EXPECT_EQ(Text("settings.ini"), "[Main]\r\nUpdater=1\r\n");
    EXPECT_EQ(Entries(), 1u);
}

#if !defined(_WIN32)
// Links, FIFOs, modes and file size limits are Linux's.
TEST_F(FileUtils, AtomicWriteReplacesALinkItselfAndNeverTheFileItPointsAt)
{
    std::ofstream(Path("victim"), std::ios::binary) << "keep me";
    std::filesystem::create_symlink(Path("victim"), Path("link"));
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    EXPECT_EQ(WriteFileAtomically(Path("link"), bytes, sizeof bytes, 0640), "");
    EXPECT_EQ(Text("victim"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(Path("link")));
    EXPECT_EQ(Text("link"), "new");
    struct stat info {};
    ASSERT_EQ(::stat(Path("link").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), 2u);
}

TEST_F(FileUtils, AtomicWriteRefusesWhatIsNoRegularFileWithTheReason)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder"));
    const std::uint8_t byte = 'x';
    EXPECT_EQ(WriteFileAtomically(Path("fifo"), &byte, 1, 0644),
              Path("fifo") + ": refusing to replace it: it is a FIFO, not a regular file");
    EXPECT_EQ(WriteFileAtomically(Path("folder"), &byte, 1, 0644),
              Path("folder") + ": refusing to replace it: it is a directory, not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("folder")));
    std::string error;
    EXPECT_EQ(WriteTextFile(Path("fifo"), {"x"}, &error), 0u);
    EXPECT_EQ(error, Path("fifo") + ": refusing to replace it: it is a FIFO, not a regular file");
    EXPECT_EQ(Entries(), 2u);
}

// A write that fails half-way (here: the file size limit) leaves the old file whole.
TEST_F(FileUtils, FailedAtomicWriteLeavesTheOldFileAsItWas)
{
    std::ofstream(Path("settings.ini"), std::ios::binary) << "old text";
    const std::vector<std::uint8_t> bytes(4096, 'n');
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = WriteFileAtomically(Path("settings.ini"), bytes, 0644);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error.rfind(Path("settings.ini") + ": write failed", 0), 0u) << error;
    EXPECT_EQ(Text("settings.ini"), "old text");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileUtils, RegularFileIsReadThroughOneDescriptorAndNothingElseIs)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::ofstream(Path("empty")).close();
    std::ofstream(Path("five"), std::ios::binary) << "12345";
    struct SCase {
        std::string Path;
        std::uint64_t Max;
        EReadFileFailure Failure;
        std::string Reason;  // in plain words, for the user
    };
    const SCase cases[] = {
        {Path("missing"), 100, EReadFileFailure::Length, "the file does not exist"},
        // refused at once: nothing waits for a writer
        {Path("fifo"), 100, EReadFileFailure::Length, "it is not a regular file (a device or a FIFO)"},
        {dir_.string(), 100, EReadFileFailure::Length, "it is a folder"},
        {Path("empty"), 100, EReadFileFailure::Length, "the file is empty"},
        {Path("five"), 4, EReadFileFailure::Length, "the file is larger than 4 bytes"},
        {Path("five/x"), 4, EReadFileFailure::Length, "the file cannot be read: Not a directory"},
        {Path("five"), 5, EReadFileFailure::None, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.Path);
        const SReadFileResult read = ReadRegularFile(c.Path, c.Max);
        EXPECT_EQ(read.Failure, c.Failure);
        EXPECT_EQ(read.Reason, c.Reason);
        EXPECT_EQ(read.Bytes.size(), c.Failure == EReadFileFailure::None ? 5u : 0u);
    }
    EXPECT_EQ(ReadRegularFile(Path("five"), 5).Bytes, (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
    // A file whose size says more than it holds (the kernel's own files) is a short read.
    if (std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        const SReadFileResult shortRead = ReadRegularFile("/sys/kernel/mm/transparent_hugepage/enabled", 1 << 20);
        EXPECT_EQ(shortRead.Failure, EReadFileFailure::Read);
        EXPECT_TRUE(shortRead.Reason.starts_with("the file ended at byte ")) << shortRead.Reason;
    }
}

#endif

}  // namespace
}  // namespace yfs
